#pragma once

// The demo window: builds its controls from the design table, hosts the text view, draws
// the sky behind everything and routes each control's event to its handler, one event at
// a time. An error a handler lets through is reported and the program goes on.

#include "programs/demo/Form1Controls.h"
#include "programs/demo/Form1Design.h"
#include "programs/demo/Form1Handlers.h"
#include "programs/demo/HostedView.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QTimer;

namespace morvex {

class Form1 final : public QWidget, private Form1Controls {
    Q_OBJECT

public:
    using ErrorReporter = std::function<void(const QString& handler, const QString& message)>;

    // Creates the controls in the design's order (the view through makeView) and starts the
    // timer. The timer cannot tick before the event loop runs, so load() always runs first.
    Form1(const ViewFactory& makeView, QImage background, QWidget* parent = nullptr);
    ~Form1() override;

    // Runs Form_Load; an error it lets through goes to the error reporter.
    void load();

    // Replaces the message box and standard-error line (tests record errors instead).
    void setErrorReporter(ErrorReporter reporter) { m_reportError = std::move(reporter); }

    QWidget* control(Control control) const { return m_widgets[static_cast<std::size_t>(control)]; }
    QCheckBox* checkBox(Control control) const;
    QPushButton* button(Control control) const;
    QTimer* timer() const { return m_timer; }
    Dispatch& hostedView() { return *m_host; }
    const Form1Handlers& handlers() const { return m_handlers; }
    const QImage& background() const { return m_background; }

signals:
    // The program is to end with this status: "Exit" was clicked or the window was closed.
    void programEnd(int status);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int checkBoxValue(Control box) override;
    Dispatch& view() override { return *m_host; }
    void endProgram() override;

    void createControl(const ControlDesign& design, const ViewFactory& makeView);
    void applyTabOrder();
    void run(const QString& handler, void (Form1Handlers::*method)());

    QImage m_background;
    std::array<QWidget*, kControlCount> m_widgets{};
    QTimer* m_timer = nullptr;
    std::unique_ptr<HostWrapper> m_host;
    Form1Handlers m_handlers{*this};
    ErrorReporter m_reportError;
    bool m_ended = false;
};

// A widget's rectangle on the window in pixels.
QRect pixelRect(const TwipsRect& twips);

} // namespace morvex
