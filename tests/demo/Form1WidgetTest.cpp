/*
 * Tests the demo window Form1 with a painter-drawn PlaceholderView hosted in place of the real
 * view: its fixed frame, where each control sits and what it says, tab order, clicks reaching
 * handlers, the timer, program end, the background picture and how handler errors are reported.
 * The Form1Widgets fixture builds a fresh Form1 for each test through a factory that creates the
 * placeholder inside the form and keeps a pointer to it. Its error reporter gathers messages into
 * `errors`. Most tests call load() before showing or clicking, since load sets the view's text and
 * stacks it behind the controls.
 */
#include "programs/demo/CheckBoxValue.h"
#include "programs/demo/DemoStyle.h"
#include "programs/demo/DemoWindow.h"
#include "model/Errors.h"
#include "programs/demo/Form1.h"
#include "PlaceholderView.h"
#include "resources/SkyPicture.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace morvex {
namespace {

using testing::ElementsAre;

// A picture whose every pixel differs from its neighbours, larger than the window, so a
// scaled or shifted drawing shows.
QImage testPicture()
{
    // 400×380 is larger than the 327×325 client, so every point a grab samples has a picture pixel
    // to compare with.
    QImage image(400, 380, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * 7 + y * 3) % 256));
    return image;
}

class Form1Widgets : public testing::Test {
protected:
    // Set once for the suite, before any Form1 exists, so every metric the caption tests read
    // comes from DemoStyle; QApplication takes ownership of the style.
    static void SetUpTestSuite() { QApplication::setStyle(new DemoStyle); }

    void SetUp() override
    {
        // Form1 calls the factory while building its client; the placeholder is parented to the
        // form, which owns it, and only the raw pointer is kept here.
        form = std::make_unique<Form1>(
            [this](QWidget& parent) {
                HostedView hosted = PlaceholderView::create(parent);
                view = static_cast<PlaceholderView*>(hosted.widget);
                return hosted;
            },
            testPicture());
        // Joined as "handler: message", so a test can check that nothing was reported or see which
        // handler failed.
        form->setErrorReporter([this](const QString& handler, const QString& message) {
            errors.push_back((handler + ": " + message).toStdString());
        });
    }

    // Valid only after the factory has run inside SetUp, since `view` stays null until then.
    TextViewProperties& properties() { return view->properties(); }

    std::unique_ptr<Form1> form;
    PlaceholderView* view = nullptr;
    std::vector<std::string> errors;
};

TEST(TwipsToPixels, RoundsToTheNearestPixel)
{
    EXPECT_EQ(twipsToPixels(4905), 327);
    EXPECT_EQ(twipsToPixels(7), 0);
    EXPECT_EQ(twipsToPixels(8), 1);
    EXPECT_EQ(twipsToPixels(-8), -1);
    EXPECT_EQ(twipsToPixels(-7), 0);
}

TEST_F(Form1Widgets, WindowIsFixedSizeWithCloseBoxOnlyAndItsClientAtTheDesignPlace)
{
    EXPECT_EQ(form->objectName(), "Form1");
    EXPECT_EQ(form->windowTitle(), "Morvex ActiveX Demo");
    // Equal minimum and maximum sizes make the frame fixed; the width is twipsToPixels(4905).
    EXPECT_EQ(form->geometry(), QRect(70, 98, 327, 325));
    EXPECT_EQ(form->minimumSize(), QSize(327, 325));
    EXPECT_EQ(form->maximumSize(), QSize(327, 325));
    const Qt::WindowFlags flags = form->windowFlags();
    // With CustomizeWindowHint only the hints set apply, so the close box stays while minimize and
    // maximize are gone.
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
}

// One expected control; a null kind marks the hosted view, which is checked by identity, not by
// class or caption.
struct PlacedControl {
    const char* name;
    const char* kind;
    const char* caption;
    QRect pixels;
};

TEST_F(Form1Widgets, ControlsSitAtTheirPixelRectanglesWithTheirCaptions)
{
    const PlacedControl expected[] = {
        {"T", "QCheckBox", "Transparent", {8, 280, 137, 13}},
        {"PosZ", "QCheckBox", "Position Z", {224, 304, 70, 13}},
        {"Y", "QCheckBox", "Rotate Y", {80, 304, 65, 13}},
        {"X", "QCheckBox", "Rotate X", {8, 304, 65, 13}},
        {"Command2", "QPushButton", "Rest", {152, 280, 73, 21}},
        {"Z", "QCheckBox", "Rotate Z", {152, 304, 65, 13}},
        {"Command1", "QPushButton", "Exit", {232, 280, 81, 21}},
        {"Morvex", nullptr, "", {8, 8, 313, 265}},
    };
    for (const PlacedControl& c : expected) {
        SCOPED_TRACE(c.name);
        // Direct children only: each control must sit on the form itself, not inside another
        // widget.
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(c.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(widget, nullptr);
        if (c.kind) {
            EXPECT_STREQ(widget->metaObject()->className(), c.kind);
            // Every entry that has a kind is a check box or push button, so the cast to
            // QAbstractButton is never null here.
            EXPECT_EQ(qobject_cast<QAbstractButton*>(widget)->text(), QString::fromLatin1(c.caption));
        } else {
            EXPECT_EQ(widget, view);
        }
        EXPECT_EQ(widget->geometry(), c.pixels);
    }
    for (Control c : {Control::T, Control::PosZ, Control::Y, Control::X, Control::Z})
        EXPECT_EQ(form->checkBox(c)->checkState(), Qt::Unchecked) << controlDesign(c).name;
    for (Control c : {Control::Command1, Control::Command2}) {
        EXPECT_FALSE(form->button(c)->isDefault());
        EXPECT_FALSE(form->button(c)->autoDefault());
    }
    ASSERT_NE(form->timer(), nullptr);
    EXPECT_EQ(form->timer()->interval(), 100);
    // The 100 ms timer already runs after construction alone, before load() or show().
    EXPECT_TRUE(form->timer()->isActive()); // started at creation
}

TEST_F(Form1Widgets, FocusMovesInTabIndexOrderStartingAtExit)
{
    QStringList order;
    QWidget* w = form->control(Control::Command1);
    // Records eight stops, skipping widgets without tab focus and windows, since the form itself
    // sits in its own focus chain.
    for (int i = 0; i < 8; ++i) {
        order << w->objectName();
        do
            w = w->nextInFocusChain();
        while (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow());
    }
    EXPECT_THAT(order, ElementsAre("Command1", "Z", "Command2", "X", "Y", "PosZ", "Morvex", "T"));
    // After eight steps the walk is back at Exit, so no other tab stop lies in the chain.
    EXPECT_EQ(w, form->control(Control::Command1)) << "the chain closes after T";
    EXPECT_EQ(form->focusWidget(), form->control(Control::Command1));
}

// Each check box's label, at the style's own indicator width and spacing, fits the box;
// each button's caption fits inside its margins; the font is the one asked for.
TEST_F(Form1Widgets, EveryCaptionFitsItsControl)
{
    // A missing family gives a substitute font, which would make every width check below
    // meaningless.
    const QFont font = form->control(Control::T)->font();
    EXPECT_TRUE(QFontInfo(font).exactMatch()) << "font family missing: " << font.family().toStdString();
    const QFontMetrics metrics(font);
    for (const ControlDesign& design : kForm1Design.controls) {
        SCOPED_TRACE(std::string(design.name));
        if (design.kind == ControlKind::CheckBox) {
            QCheckBox* box = form->checkBox(design.control);
            QStyleOptionButton option;
            option.initFrom(box);
            option.text = box->text();
            const QStyle* style = box->style();
            // The contents rect is where the style puts the label, to the right of the indicator.
            const QRect label = style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
            const QRect indicator = style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
            const int textWidth = metrics.horizontalAdvance(box->text());
            EXPECT_GE(label.width(), textWidth);
            EXPECT_LE(label.left() + textWidth, box->width());
            // A second check, independent of subElementRect: indicator width plus label spacing
            // plus text width must fit the box width.
            EXPECT_LE(style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) +
                          textWidth,
                      box->width());
            EXPECT_TRUE(box->rect().contains(indicator)) << "indicator " << indicator.height() << " px high";
            EXPECT_LE(metrics.height(), box->height());
        } else if (design.kind == ControlKind::PushButton) {
            QPushButton* button = form->button(design.control);
            const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin);
            // The style's margin counts on both sides of the caption.
            EXPECT_LE(metrics.horizontalAdvance(button->text()) + 2 * margin, button->width());
            EXPECT_LE(metrics.height(), button->height());
        }
    }
}

// Qt numbers PartiallyChecked 1 and Checked 2; the mapping swaps those two, giving checked 1 and
// grayed 2.
TEST(CheckBoxValue, MapsQtStatesToZeroOneTwo)
{
    EXPECT_EQ(checkBoxValue(Qt::Unchecked), 0);
    EXPECT_EQ(checkBoxValue(Qt::Checked), 1);
    EXPECT_EQ(checkBoxValue(Qt::PartiallyChecked), 2);
}

TEST_F(Form1Widgets, LoadSetsTheTextAndSendsTheViewBehindEveryControl)
{
    form->load();
    // Load writes the two words split by a lone CR and sets the Z step to -0.3.
    EXPECT_EQ(properties().text(), u"Morvex\rActiveX");
    EXPECT_DOUBLE_EQ(form->handlers().stepZ(), -0.3);
    const QList<QWidget*> children = form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(children.isEmpty());
    // Direct children come back in child order, which is the stacking order, so the first child is
    // the lowest.
    EXPECT_EQ(children.front(), view) << "lowest in the stacking order";
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Widgets, ClicksReachTheirHandlers)
{
    form->load();
    form->show();
    QCheckBox* transparent = form->checkBox(Control::T);

    // A real click toggles the box and runs its handler; a second click clears the flag again.
    QTest::mouseClick(transparent, Qt::LeftButton);
    EXPECT_TRUE(properties().flag(Property::Transparent));
    QTest::mouseClick(transparent, Qt::LeftButton);
    EXPECT_FALSE(properties().flag(Property::Transparent));

    // A grayed box counts as set: a tri-state box cycles unchecked, grayed, checked.
    transparent->setTristate(true);
    // From unchecked, a tri-state box's first click gives the grayed state.
    QTest::mouseClick(transparent, Qt::LeftButton);
    ASSERT_EQ(transparent->checkState(), Qt::PartiallyChecked);
    EXPECT_TRUE(properties().flag(Property::Transparent));

    // Command2 ("Rest") puts AngleY back to 0 and PositionZ back to -4, whatever they held.
    properties().set(Property::AngleY, Variant::real(33.0));
    properties().set(Property::PositionZ, Variant::real(-8.0));
    QTest::mouseClick(form->button(Control::Command2), Qt::LeftButton);
    EXPECT_EQ(properties().get(Property::AngleY), Variant::real(0.0));
    EXPECT_EQ(properties().get(Property::PositionZ), Variant::real(-4.0));
    EXPECT_TRUE(errors.empty());
}

// The design gives each box its whole rectangle: a click anywhere on it toggles the box (and
// runs its handler), however short the caption; a click just beside it does not.
TEST_F(Form1Widgets, ClicksAnywhereOnACheckBoxRectangleToggleIt)
{
    form->load();
    form->show();
    // Clicks at given points need a mapped, exposed window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    struct Spot {
        const char* name;
        double x, y; // share of the box's width and height (1 is the last pixel)
    };
    const Spot spots[] = {
        {"top left corner", 0, 0},       {"top right corner", 1, 0},    {"bottom left corner", 0, 1},
        {"bottom right corner", 1, 1},   {"right end, middle", 1, 0.5}, {"past the caption", 0.85, 0.5},
        {"on the indicator", 0.05, 0.5},
    };
    for (Control c : {Control::T, Control::PosZ, Control::Y, Control::X, Control::Z}) {
        QCheckBox* box = form->checkBox(c);
        for (const Spot& spot : spots) {
            SCOPED_TRACE(std::string(controlDesign(c).name) + ", " + spot.name);
            // Fractions scale by size minus one, so 1 lands on the last pixel: for T, 137 wide, x
            // = 1 gives 136 and 0.85 gives 115.
            const QPoint at(static_cast<int>(spot.x * (box->width() - 1)), static_cast<int>(spot.y * (box->height() - 1)));
            const bool before = box->isChecked();
            QTest::mouseClick(box, Qt::LeftButton, {}, at);
            // Every spot must flip the state, the indicator and the blank area past the caption
            // alike.
            EXPECT_NE(box->isChecked(), before);
            if (c == Control::T) {
                EXPECT_EQ(properties().flag(Property::Transparent), box->isChecked());
            }
        }
    }

    // One pixel right of "Transparent", on the window itself: nothing toggles.
    QCheckBox* transparent = form->checkBox(Control::T);
    const bool before = transparent->isChecked();
    // topRight of T is x 144 (8 + 137 − 1); one pixel right and 6 down is (145, 286), on the form
    // and short of Command2 at x 152.
    QTest::mouseClick(form.get(), Qt::LeftButton, {}, transparent->geometry().topRight() + QPoint(1, 6));
    EXPECT_EQ(transparent->isChecked(), before);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Form1Widgets, TimerTurnsTheViewWhileItsBoxIsChecked)
{
    form->load();
    form->show();
    form->checkBox(Control::Y)->setChecked(true);
    // At a 100 ms interval, 350 ms allows about three ticks; the check asks for at least two steps
    // of 5.1 degrees, with a small tolerance.
    QTest::qWait(350);
    EXPECT_GE(properties().number(Property::AngleY), 5.1 * 2 - 1e-9);
    EXPECT_EQ(properties().number(Property::AngleX), 0.0);
}

TEST_F(Form1Widgets, ExitAndCloseEndTheProgramWithStatusZero)
{
    // programEnd carries the exit status as its first argument.
    QSignalSpy ended(form.get(), &Form1::programEnd);
    form->show();
    QTest::mouseClick(form->button(Control::Command1), Qt::LeftButton);
    ASSERT_EQ(ended.count(), 1);
    EXPECT_EQ(ended.front().front().toInt(), 0);
    // Exit stops the timer and hides the window as well as signalling.
    EXPECT_FALSE(form->timer()->isActive());
    EXPECT_FALSE(form->isVisible());

    // A second SetUp replaces the form; the unique_ptr destroys the old one and `view` is reset.
    // The close path is then tested on the new form.
    SetUp();
    QSignalSpy closed(form.get(), &Form1::programEnd);
    form->show();
    form->close();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.front().front().toInt(), 0);
    EXPECT_FALSE(form->timer()->isActive());
}

// The sky is drawn unscaled at the client's top-left; the view covers it until it turns
// transparent.
TEST_F(Form1Widgets, PictureIsDrawnUnscaledBehindTheControls)
{
    form->load();
    const QImage picture = testPicture();
    // grab() renders the widget without it being shown.
    const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(327, 325));
    // These points lie outside the view's rectangle (8, 8, 313, 265) and outside every control, so
    // only the picture is drawn there.
    for (QPoint p : {QPoint(0, 0), QPoint(326, 324), QPoint(3, 200), QPoint(320, 2)})
        EXPECT_EQ(shot.pixel(p), picture.pixel(p)) << p.x() << "," << p.y();
    // One pixel inside the view's top-left corner, where the opaque view paints its back colour
    // over the picture.
    const QPoint viewCorner(8 + 1, 8 + 1);
    EXPECT_NE(shot.pixel(viewCorner), picture.pixel(viewCorner));

    // Checking T sets Transparent, so the placeholder skips its fill and the picture shows at that
    // corner.
    QTest::mouseClick(form->checkBox(Control::T), Qt::LeftButton);
    const QImage through = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(through.pixel(viewCorner), picture.pixel(viewCorner));
}

// The top-left pixel of a bottom-up, 8-bit palettised BMP, read from its bytes alone.
QRgb bmpTopLeftPixel(const QByteArray& bmp)
{
    // Reads a little-endian 32-bit value by taking the bytes from highest to lowest.
    const auto u32 = [&](int at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<std::uint8_t>(bmp.at(at + i));
        return v;
    };
    // BMP header fields: the pixel data offset at 10, width at 18, height at 22; the info header's
    // size at 14 places the palette after it.
    const int pixels = static_cast<int>(u32(10));
    const int width = static_cast<int>(u32(18));
    const int height = static_cast<int>(u32(22));
    // Rows are padded to 4 bytes, e.g. width 327 gives a stride of 328.
    const int stride = (width + 3) / 4 * 4;
    // Bottom-up, so the top row is the last one stored; at 8 bits each pixel is a single palette
    // index.
    const int index = static_cast<std::uint8_t>(bmp.at(pixels + (height - 1) * stride));
    const int entry = 14 + static_cast<int>(u32(14)) + 4 * index; // B, G, R, reserved
    return qRgb(static_cast<std::uint8_t>(bmp.at(entry + 2)), static_cast<std::uint8_t>(bmp.at(entry + 1)),
                static_cast<std::uint8_t>(bmp.at(entry)));
}

// The window as the program builds it: the embedded sky behind, the view restored from the
// built-in record, then Form_Load.
TEST(DemoWindow, ShowsTheEmbeddedSkyAndTheRestoredView)
{
    QApplication::setStyle(new DemoStyle);
    // The program's own window: the embedded sky picture and the view restored from the built-in
    // record.
    const std::unique_ptr<Form1> form = createDemoWindow();
    const QByteArray bytes = skyPictureBytes();
    ASSERT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(form->background(), skyPicture());
    // The picture covers the whole 327×325 client, so every grabbed pixel has a picture pixel to
    // match.
    EXPECT_GE(form->background().width(), 327);
    EXPECT_GE(form->background().height(), 325);

    // Before load() the text comes from the restored record; load() replaces it.
    EXPECT_EQ(form->hostedView().getProperty(dispid::Text), Variant::string(u"Morvex")) << "from the record";
    form->load();
    EXPECT_EQ(form->hostedView().getProperty(dispid::Text), Variant::string(u"Morvex\rActiveX"));

    const QImage shot = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The expected colour is read from the file's bytes alone, not from Qt's decoding of them.
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(bmpTopLeftPixel(bytes)));
    EXPECT_EQ(shot.pixel(326, 2), form->background().pixel(326, 2));
}

// A view that rejects every write, to follow errors out of the handlers.
class RejectingView final : public QWidget, public Dispatch {
public:
    using QWidget::QWidget;
    // Every read returns 0.0 and every write throws, so the first property write in a handler
    // fails.
    Variant getProperty(DispId) override { return Variant::real(0.0); }
    void setProperty(DispId id, const Variant& value) override
    {
        throw InvalidArgumentError("invalid argument: property " + formatDispId(id) + " refuses " + value.describe());
    }
    // Counts the calls to the stacking callback, to show whether a handler got as far as placing
    // the view.
    int placed = 0;
};

TEST(Form1Errors, AnErrorInAHandlerIsReportedAndTheProgramGoesOn)
{
    QApplication::setStyle(new DemoStyle);
    RejectingView* view = nullptr;
    Form1 form(
        [&](QWidget& parent) {
            view = new RejectingView(&parent);
            // The HostedView's third part is the stacking callback; here it only counts.
            return HostedView{view, view, [&](StackingPlace) { ++view->placed; }};
        },
        testPicture());

    // No error reporter is set, so reports go to stderr under the "morvex-demo: " prefix.
    testing::internal::CaptureStderr();
    form.load();
    const std::string stderrText = testing::internal::GetCapturedStderr();

    // One line, whatever control characters the message holds (the text has a CR).
    const auto ours = stderrText.find("morvex-demo: ");
    ASSERT_NE(ours, std::string::npos) << stderrText;
    // From the prefix up to the next newline, the whole report for one error.
    const std::string line = stderrText.substr(ours, stderrText.find('\n', ours) - ours);
    EXPECT_THAT(line, testing::HasSubstr("Form_Load"));
    EXPECT_THAT(line, testing::HasSubstr("refuses string"));
    // The CR in the rejected text must not break the report over two lines.
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    // Only one report: the failed write ends Form_Load, so no later step reports again.
    EXPECT_EQ(stderrText.find("morvex-demo: ", ours + 1), std::string::npos) << stderrText;
    EXPECT_EQ(view->placed, 0) << "the error skipped PlaceAtBack";
    // The Z step keeps 0.0, so Form_Load's later steps did not run.
    EXPECT_DOUBLE_EQ(form.handlers().stepZ(), 0.0);

    // Besides stderr, the error opens a message box named UnhandledErrorBox, parented to the form.
    QMessageBox* box = form.findChild<QMessageBox*>("UnhandledErrorBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_THAT(box->text().toStdString(), testing::HasSubstr("Form_Load"));
    EXPECT_THAT(box->text().toStdString(), testing::HasSubstr("refuses"));
    box->close();

    form.show();
    testing::internal::CaptureStderr();
    // A later click still reaches its handler and reports; the timer keeps running and the window
    // stays open.
    QTest::mouseClick(form.button(Control::Command2), Qt::LeftButton);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("Command2_Click"));
    EXPECT_TRUE(form.timer()->isActive());
    EXPECT_TRUE(form.isVisible());
    // Closes every message box that is still open, including any the Command2 error opened.
    for (QMessageBox* b : form.findChildren<QMessageBox*>())
        b->close();
}

} // namespace
} // namespace morvex
