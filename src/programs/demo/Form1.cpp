/*
 * Builds the demo window from the design table, one control per row in table order, then chains
 * the rows that have a tab index into the tab order. Each control's event is bound to a
 * Form1Handlers member through a fixed table and runs through run(). run() turns any exception
 * that escapes into a report and does nothing once the program has ended. The window paints the
 * background picture itself. Exit and closing the window both go through endProgram, which stops
 * the timer and emits programEnd only the first time.
 */
#include "programs/demo/Form1.h"

#include "programs/demo/CheckBoxValue.h"
#include "programs/demo/DemoStyle.h"
#include "programs/demo/DesignCheckBox.h"
#include "model/Errors.h"
#include "programs/demo/UnhandledError.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace morvex {

QRect pixelRect(const TwipsRect& twips)
{
    // Each edge converts on its own, so T's {120, 4200, 2055, 195} twips becomes {8, 280, 137, 13}
    // pixels; the design's static_assert keeps every value a whole number of pixels.
    return {twipsToPixels(twips.left), twipsToPixels(twips.top), twipsToPixels(twips.width),
            twipsToPixels(twips.height)};
}

Form1::Form1(const ViewFactory& makeView, QImage background, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_background(std::move(background)),
      m_reportError([this](const QString& handler, const QString& message) {
          reportUnhandledError(this, handler, message);
      })
{
    setObjectName(QString::fromUtf8(kForm1Design.name));
    setWindowTitle(QString::fromUtf8(kForm1Design.caption));
    setFont(DemoStyle::controlFont());
    // The client rectangle gives both the first position and the fixed size, 4905 by 4875 twips or
    // 327 by 325 pixels, so the window cannot be resized.
    const QRect client = pixelRect(kForm1Design.client);
    setGeometry(client);
    setFixedSize(client.size());

    // A throw from handlerFor or from the view factory escapes the constructor, so a window with a
    // mismatched design is never returned half-built.
    for (const ControlDesign& design : kForm1Design.controls)
        createControl(design, makeView);
    // Runs after every control exists, because it looks up each widget through m_widgets.
    applyTabOrder();
}

Form1::~Form1() = default;

namespace {

using Handler = void (Form1Handlers::*)();

struct HandlerBinding {
    Control control;
    Handler handler;
};

// Which handler answers each control that raises an event.
constexpr HandlerBinding kHandlers[] = {
    {Control::T, &Form1Handlers::T_Click},
    {Control::Command2, &Form1Handlers::Command2_Click},
    {Control::Timer, &Form1Handlers::Timer_Timer},
    {Control::Command1, &Form1Handlers::Command1_Click},
};

// A row with no event gets a null handler and no connection; a row with an event but no binding in
// kHandlers throws, so the design table and kHandlers must name the same controls.
Handler handlerFor(const ControlDesign& design)
{
    if (design.event == ControlEvent::None)
        return nullptr;
    for (const HandlerBinding& binding : kHandlers)
        if (binding.control == design.control)
            return binding.handler;
    throw InvalidArgumentError("invalid argument: no handler for the event of " + std::string(design.name));
}

// A handler's name: the control's name and the event's, as in "T_Click".
QString handlerName(const ControlDesign& design)
{
    // Only Click and Timer rows ever get a handler, so only those two names are needed; for T this
    // gives "T_Click".
    const char* event = design.event == ControlEvent::Click ? "Click" : "Timer";
    return QString::fromUtf8(design.name) + QLatin1Char('_') + QLatin1String(event);
}

} // namespace

void Form1::createControl(const ControlDesign& design, const ViewFactory& makeView)
{
    const QString name = QString::fromUtf8(design.name);
    const QString caption = QString::fromUtf8(design.caption);
    const Handler handler = handlerFor(design);
    // The handler's name is built once, when the control is created, and captured by value; each
    // event then only passes it to run.
    auto runHandler = [this, handler, handlerName = handlerName(design)] { run(handlerName, handler); };

    QWidget* widget = nullptr;
    switch (design.kind) {
    case ControlKind::CheckBox: {
        auto* box = new DesignCheckBox(caption, this);
        // Check boxes fill their rectangle with the button face colour, as classic controls
        // do, so the caption stays legible over the picture.
        box->setAutoFillBackground(true);
        if (handler)
            connect(box, &QCheckBox::clicked, this, runHandler);
        widget = box;
        break;
    }
    case ControlKind::PushButton: {
        auto* button = new QPushButton(caption, this);
        // Neither button takes the default-button role, even while it has the focus.
        button->setAutoDefault(false);
        button->setDefault(false);
        if (handler)
            connect(button, &QPushButton::clicked, this, runHandler);
        widget = button;
        break;
    }
    case ControlKind::Timer:
        m_timer = new QTimer(this);
        m_timer->setObjectName(name);
        m_timer->setInterval(design.intervalMs);
        if (handler)
            connect(m_timer, &QTimer::timeout, this, runHandler);
        m_timer->start();
        // The timer has no widget, so its m_widgets slot stays null and the naming and geometry
        // steps below are skipped; control(Control::Timer) returns nullptr.
        return;
    case ControlKind::TextView: {
        HostedView hosted = makeView(*this);
        // The factory must return both a widget and a dispatch control, or construction fails.
        if (!hosted.widget || !hosted.control)
            throw InvalidArgumentError("invalid argument: the view factory made no view for " +
                                       std::string(design.name));
        // The widget is reparented even though the factory was already given this window.
        hosted.widget->setParent(this);
        hosted.widget->setFocusPolicy(Qt::StrongFocus);
        // view() and hostedView() dereference m_host, so the design must have a TextView row
        // before any handler runs.
        m_host = std::make_unique<HostWrapper>(*hosted.control, std::move(hosted.restacker));
        widget = hosted.widget;
        break;
    }
    }
    widget->setObjectName(name);
    widget->setGeometry(pixelRect(design.rect));
    // The enum value indexes the array, which matches the design order, as designIsConsistent
    // checks.
    m_widgets[static_cast<std::size_t>(design.control)] = widget;
}

void Form1::applyTabOrder()
{
    // The timer's -1 keeps it out of the order. The rest sort to Command1, Z, Command2, X, Y,
    // PosZ, Morvex, T, so Exit starts with the focus.
    std::vector<const ControlDesign*> order;
    for (const ControlDesign& design : kForm1Design.controls)
        if (design.tabIndex >= 0)
            order.push_back(&design);
    std::sort(order.begin(), order.end(),
              [](const ControlDesign* a, const ControlDesign* b) { return a->tabIndex < b->tabIndex; });
    // Each control is linked to the next one; a single entry produces no link.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(control(order[i - 1]->control), control(order[i]->control));
    // The control first in the tab order has the focus when the window first shows.
    if (!order.empty())
        control(order.front()->control)->setFocus();
}

QCheckBox* Form1::checkBox(Control control) const
{
    // qobject_cast gives nullptr for a button, the view or the timer's null slot, so callers must
    // check.
    return qobject_cast<QCheckBox*>(this->control(control));
}

QPushButton* Form1::button(Control control) const
{
    return qobject_cast<QPushButton*>(this->control(control));
}

int Form1::checkBoxValue(Control box)
{
    const QCheckBox* widget = checkBox(box);
    if (!widget)
        throw InvalidArgumentError("invalid argument: control " + std::string(controlDesign(box).name) +
                                   " is not a check box");
    return morvex::checkBoxValue(widget->checkState());
}

void Form1::load()
{
    run(QStringLiteral("Form_Load"), &Form1Handlers::Form_Load);
}

void Form1::run(const QString& handler, void (Form1Handlers::*method)())
{
    // After the program has ended, a click or tick that is still queued runs no handler.
    if (m_ended)
        return;
    try {
        (m_handlers.*method)();
    } catch (const std::exception& error) {
        // The handler's name goes with the message, so the report names which event failed, such
        // as "Timer_Timer".
        m_reportError(handler, QString::fromUtf8(error.what()));
    } catch (...) {
        m_reportError(handler, QStringLiteral("unknown error"));
    }
}

void Form1::endProgram()
{
    // Guards against both Exit and a later close emitting programEnd.
    if (m_ended)
        return;
    m_ended = true;
    // m_timer is dereferenced without a check, so the design must contain a timer row.
    m_timer->stop();
    hide();
    emit programEnd(0);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The close is always accepted; the program's end is left to the programEnd receiver.
    event->accept();
    endProgram();
}

void Form1::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The image is drawn unscaled at the origin; the child widgets paint over it, and the check
    // boxes fill their own rectangles.
    painter.drawImage(QPoint(0, 0), m_background);
}

} // namespace morvex
