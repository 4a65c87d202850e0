/*
 * Helpers for the Quick tests: they add the module's import directory to a QML engine, then load
 * inline QML or a scene file, failing the current test through gtest expectations when loading
 * fails. waitFor pumps the event loop while polling a condition. QuickWarnings installs
 * recordMessage, which copies "morvex.quick" messages into one file-level list and forwards every
 * message to the handler it replaced. countPixels counts near matches of a colour.
 */
#include "QuickTestSupport.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace morvex::test {
namespace {

// Shared by every QuickWarnings instance; construction and clear() empty it.
QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only this category is kept, but every message still reaches the previous handler below.
    if (context.category && QByteArray(context.category) == "morvex.quick")
        g_messages << message;
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

void addModuleImportPath(QQmlEngine& engine)
{
    engine.addImportPath(test::qmlImportDir());
}

std::unique_ptr<QObject> createQml(QQmlEngine& engine, const QByteArray& qml)
{
    addModuleImportPath(engine);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

std::unique_ptr<QQuickView> showScene(const char* file)
{
    auto view = std::make_unique<QQuickView>();
    addModuleImportPath(*view->engine());
    view->setSource(QUrl::fromLocalFile(test::sourcePath(QStringLiteral("tests/quick/") + QString::fromUtf8(file))));
    // The lambda runs at once, so the failure text lists every QML error of the view.
    EXPECT_EQ(view->status(), QQuickView::Ready) << [&] {
        QStringList errors;
        for (const QQmlError& e : view->errors())
            errors << e.toString();
        return errors.join(QLatin1Char('\n')).toStdString();
    }();
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Each pass handles events for up to 20 ms and then sleeps 5 ms, so the wait can overshoot
    // timeoutMs by about that much.
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Checked once more, so a condition met during the last pass still counts.
    return done();
}

QuickWarnings::QuickWarnings()
{
    g_messages.clear();
    // The replaced handler is kept so recordMessage can forward to it and the destructor can
    // restore it.
    g_previous = qInstallMessageHandler(recordMessage);
}

QuickWarnings::~QuickWarnings()
{
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

const QStringList& QuickWarnings::messages() const { return g_messages; }
void QuickWarnings::clear() { g_messages.clear(); }

int countPixels(const QImage& image, const QRect& rect, const QColor& color, int tolerance)
{
    // RGB32 lets qRed, qGreen and qBlue read any source format; alpha is not compared.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // A rect reaching past the image counts only its inside; no overlap gives 0. With tolerance
    // 40, a grey of 192 matches channels from 152 to 232.
    const QRect area = rect & rgb.rect();
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            if (std::abs(qRed(p) - color.red()) <= tolerance && std::abs(qGreen(p) - color.green()) <= tolerance &&
                std::abs(qBlue(p) - color.blue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace morvex::test
