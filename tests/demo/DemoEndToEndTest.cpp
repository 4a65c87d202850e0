// The built program driven from outside on an X display of the test's own: real clicks
// through xdotool, real pixels from the program's window.

#include "resources/SkyPicture.h"
#include "support/TestPaths.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <utility>

namespace {

// Runs a helper program to its end, killing it after timeoutMs. Returns its standard output,
// or nothing when it failed or hung.
std::optional<QString> runTool(const QString& program, const QStringList& arguments, int timeoutMs = 15000)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted(5000))
        return std::nullopt;
    if (!tool.waitForFinished(timeoutMs)) {
        std::fprintf(stderr, "%s %s: no answer in %d ms\n", qPrintable(program), qPrintable(arguments.join(' ')),
                     timeoutMs);
        tool.kill();
        tool.waitForFinished(2000);
        return std::nullopt;
    }
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed: %s\n", qPrintable(program), qPrintable(arguments.join(' ')),
                     tool.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls condition until it holds or timeoutMs has passed; whether it held.
template <typename Condition>
bool waitUntil(Condition&& condition, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pause(50);
    }
    return true;
}

// Fraction of pixels that differ between two images of the same size.
double changed(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    long count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return double(count) / (double(a.width()) * a.height());
}

// Fraction of pixels unlike the top-left one: how much of a plain background is covered.
double covered(const QImage& image)
{
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != image.pixel(0, 0);
    return double(count) / (double(image.width()) * image.height());
}

// The demo program, started on construction and killed on destruction if still running.
class DemoProgram {
public:
    DemoProgram()
    {
        m_process.setProgram(morvex::test::demoProgram());
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~DemoProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    DemoProgram(const DemoProgram&) = delete;
    DemoProgram& operator=(const DemoProgram&) = delete;

    bool started() { return m_process.waitForStarted(10000); }

    // Waits for the visible window of this program's process: the display is the test's own,
    // but the window is still told apart by its process, not by its title.
    bool findWindow()
    {
        const auto found = runTool(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--pid",
                                                               QString::number(m_process.processId())});
        if (!found)
            return false;
        m_window = found->section(QLatin1Char('\n'), 0, 0).trimmed();
        return !m_window.isEmpty();
    }

    QString title() const
    {
        return runTool(QStringLiteral("xdotool"), {"getwindowname", m_window}).value_or(QString()).trimmed();
    }

    // The client area in screen coordinates.
    QRect geometry() const
    {
        const auto shell = runTool(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", m_window});
        if (!shell)
            return {};
        QRect r;
        for (const QString& line : shell->split(QLatin1Char('\n'))) {
            const int value = line.section(QLatin1Char('='), 1).toInt();
            if (line.startsWith("X="))
                r.moveLeft(value);
            else if (line.startsWith("Y="))
                r.moveTop(value);
            else if (line.startsWith("WIDTH="))
                r.setWidth(value);
            else if (line.startsWith("HEIGHT="))
                r.setHeight(value);
        }
        return r;
    }

    // Clicks at a point of the client area.
    bool click(QPoint p) const
    {
        return runTool(QStringLiteral("xdotool"), {"mousemove", "--window", m_window, QString::number(p.x()),
                                                   QString::number(p.y()), "click", "1"})
            .has_value();
    }

    // What the program's window shows in a rectangle of its client area.
    QImage grab(const QRect& client) const
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(m_window.toULongLong(), client.x(), client.y(), client.width(), client.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // A rectangle of the client area once it shows the same for two looks 300 ms apart
    // (a null image when it never did in 20 s).
    QImage settled(const QRect& client) const
    {
        QImage last = grab(client);
        QImage now;
        if (!waitUntil([&] {
                pause(300);
                now = grab(client);
                return changed(std::exchange(last, now), now) == 0.0;
            }))
            return {};
        return now;
    }

    bool waitForExit(int ms) { return m_process.waitForFinished(ms); }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
    QString m_window;
};

// Where things are on the window, in client pixels.
const QRect kView(8, 8, 313, 265);
const QRect kViewCorner(9, 9, 6, 6);
const QPoint kTransparent(8 + 40, 280 + 6);
const QPoint kTransparentRightEnd(8 + 130, 280 + 11); // beyond the caption, inside the box's rectangle
const QPoint kRotateY(80 + 30, 304 + 6);
const QPoint kPositionZ(224 + 30, 304 + 6);
const QPoint kRest(152 + 36, 280 + 10);
const QPoint kExit(232 + 40, 280 + 10);

TEST(DemoProgram, ClicksTurnTheTextShowTheSkyRestAndExit)
{
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "needs an X display";
    DemoProgram demo;
    ASSERT_TRUE(demo.started()) << demo.process().errorString().toStdString();
    ASSERT_TRUE(demo.findWindow()) << "no demo window appeared";
    EXPECT_EQ(demo.title(), "Morvex ActiveX Demo");
    EXPECT_EQ(demo.geometry(), QRect(70, 98, 327, 325));

    // Other tests may share the machine: every step waits for what it expects to see, up to
    // a generous deadline, instead of for a fixed time.
    QImage still;
    ASSERT_TRUE(waitUntil([&] { return covered(still = demo.grab(kView)) > 0.02; }))
        << "the view shows no text: " << covered(still);

    // Turning about Y and sweeping in depth changes the view's pixels, and keeps changing them.
    ASSERT_TRUE(demo.click(kRotateY));
    ASSERT_TRUE(demo.click(kPositionZ));
    QImage turned;
    EXPECT_TRUE(waitUntil([&] { return changed(still, turned = demo.grab(kView)) > 0.01; })) << "the text stands still";
    EXPECT_TRUE(waitUntil([&] { return changed(turned, demo.grab(kView)) > 0.01; })) << "the text stopped";

    // Rest with the motion stopped: the picture settles.
    ASSERT_TRUE(demo.click(kRotateY));
    ASSERT_TRUE(demo.click(kPositionZ));
    ASSERT_TRUE(demo.click(kRest));
    const QImage rest = demo.settled(kView);
    ASSERT_FALSE(rest.isNull()) << "the view never settles after Rest";

    // Transparent: the sky shows in the view's corner, pixel for pixel; unchecked (by a click
    // on the far end of the box's rectangle), it is covered again.
    const QImage sky = morvex::skyPicture().copy(kViewCorner).convertToFormat(QImage::Format_RGB32);
    const QImage opaqueCorner = demo.grab(kViewCorner);
    EXPECT_GT(changed(opaqueCorner, sky), 0.5);
    ASSERT_TRUE(demo.click(kTransparent));
    EXPECT_TRUE(waitUntil([&] { return changed(sky, demo.grab(kViewCorner)) == 0.0; })) << "no sky in the corner";
    ASSERT_TRUE(demo.click(kTransparentRightEnd));
    EXPECT_TRUE(waitUntil([&] { return changed(opaqueCorner, demo.grab(kViewCorner)) == 0.0; }))
        << "the corner stays transparent";

    // The view looks the same after any later turn and rest.
    ASSERT_TRUE(demo.click(kRotateY));
    EXPECT_TRUE(waitUntil([&] { return changed(rest, demo.grab(kView)) > 0.01; })) << "the text does not turn";
    ASSERT_TRUE(demo.click(kRotateY));
    ASSERT_TRUE(demo.click(kRest));
    double left = 1.0;
    EXPECT_TRUE(waitUntil([&] { return (left = changed(rest, demo.grab(kView))) < 0.001; }))
        << "after Rest, " << left << " of the view differs from the first rest";

    // Exit ends the process at once with status 0.
    ASSERT_TRUE(demo.click(kExit));
    ASSERT_TRUE(demo.waitForExit(5000)) << "still running after Exit";
    EXPECT_EQ(demo.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(demo.process().exitCode(), 0);
}

} // namespace
