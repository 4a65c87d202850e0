// How long the GUI thread stalls when a view goes while its long text builds: a TextView3D,
// a TextGeometry (in a View3D) and, for comparison, the widget get a text of N characters
// (lines of about 80), and 300 ms into its build they are destroyed. Recorded: how long the
// destruction itself took, and the longest gap between two ticks of a 1 ms timer on the GUI
// thread in the second after. Needs an X display:
//   scripts/with-display.sh build/bench/quick/morvex-bench-quick-destroy [N]

#include "support/LongTexts.h"
#include "support/TestPaths.h"

#include <morvex/TextView.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

struct Stall {
    qint64 destroyMs = 0;
    qint64 gapMs = 0;
};

// Destroys what destroy() destroys 300 ms after start, then watches the GUI thread for a second.
Stall measure(const std::function<void()>& start, const std::function<void()>& destroy)
{
    start();
    QTest::qWait(300);
    Stall stall;
    QElapsedTimer clock;
    clock.start();
    destroy();
    stall.destroyMs = clock.elapsed();
    qint64 last = clock.elapsed();
    stall.gapMs = stall.destroyMs;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        stall.gapMs = std::max(stall.gapMs, now - last);
        last = now;
    });
    tick.start();
    while (clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return stall;
}

std::unique_ptr<QQuickView> showQml(const QByteArray& qml, const QString& text)
{
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(morvex::test::qmlImportDir());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view->engine());
    component.setData(qml, QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    if (!root) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    view->setContent(QUrl(), &component, root);
    view->resize(313, 265);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        std::exit(1);
    QTest::qWait(300);
    root->setProperty("longText", text);
    return view;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const int characters = argc > 1 ? std::atoi(argv[1]) : 80000;
    const QString text = morvex::test::longText(characters);

    std::printf("destroyed 300 ms into the build of %d characters\n", characters);
    std::printf("%-34s %14s %22s\n", "", "destructor (ms)", "longest GUI gap (ms)");
    const auto row = [](const char* name, const Stall& s) {
        std::printf("%-34s %14lld %22lld\n", name, s.destroyMs, s.gapMs);
        std::fflush(stdout);
    };

    std::unique_ptr<QQuickView> view;
    QQuickItem* item = nullptr;
    row("TextView3D (item destroyed)", measure(
        [&] {
            view = showQml(R"(import QtQuick
import Morvex
Item { property string longText; TextView3D { id: v; objectName: "v"; anchors.fill: parent; text: parent.longText } })", text);
            item = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("v"));
        },
        [&] { delete item; }));
    view.reset();

    QObject* geometry = nullptr;
    row("TextGeometry (geometry destroyed)", measure(
        [&] {
            view = showQml(R"(import QtQuick
import QtQuick3D
import Morvex
View3D {
    property string longText
    PerspectiveCamera { z: 500 }
    Model { geometry: TextGeometry { objectName: "g"; text: longText } materials: DefaultMaterial {} }
})", text);
            geometry = view->rootObject()->findChild<QObject*>(QStringLiteral("g"));
        },
        [&] { delete geometry; }));
    view.reset();

    std::unique_ptr<morvex::TextView> widget;
    row("widget (Morvex::View)", measure(
        [&] {
            widget = std::make_unique<morvex::TextView>();
            widget->resize(313, 265);
            widget->show();
            if (!QTest::qWaitForWindowExposed(widget.get()))
                qFatal("the widget was never shown");
            widget->setText(text);
            widget->repaint();
        },
        [&] { widget.reset(); }));
    return 0;
}
