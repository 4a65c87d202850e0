#pragma once

// What the Quick tests share: the module's QML objects made from source or files with the
// build tree's import path, the warnings logged in "morvex.quick", and pixel counts.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QQmlEngine>
#include <QQuickView>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>

namespace morvex::test {

// An engine that finds "import Morvex" in the build tree.
void addModuleImportPath(QQmlEngine& engine);

// Makes the QML object `qml` describes; fails the test (returns null) when it does not load.
std::unique_ptr<QObject> createQml(QQmlEngine& engine, const QByteArray& qml);

// A window showing tests/quick/<file>, exposed and with its first frames drawn.
std::unique_ptr<QQuickView> showScene(const char* file);

// Waits (processing events) until done() or timeoutMs passed; returns done().
bool waitFor(const std::function<bool()>& done, int timeoutMs = 10000);

// The messages logged in "morvex.quick" while it lives.
class QuickWarnings {
public:
    QuickWarnings();
    ~QuickWarnings();
    QuickWarnings(const QuickWarnings&) = delete;
    QuickWarnings& operator=(const QuickWarnings&) = delete;
    const QStringList& messages() const;
    void clear();
};

// Pixels of image within rect whose colour is within tolerance (per channel) of color.
int countPixels(const QImage& image, const QRect& rect, const QColor& color, int tolerance = 40);

} // namespace morvex::test
