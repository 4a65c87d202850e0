// The headers that nearly every test program includes: the standard library's, GoogleTest's,
// and Qt Core's and Qt Gui's that the project's headers use. They are parsed once per build tree
// into a precompiled header that the test programs reuse (morvex_add_test), since parsing them
// is most of what compiling a test file costs. Only headers whose meaning does not depend on the
// Qt modules a program links belong here: QTest, for one, reads which modules are linked.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMatrix4x4>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSharedDataPointer>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <QVector3D>
