#include "widget/TextViewPrivate.h"

#include <QEvent>

#include <functional>

// All three faces (Qt setters, dispatch writes, the saved-state record) write the view core's
// one property set, which announces the changes through the widget's NOTIFY signals once the
// write is complete. The widget itself only keeps its opaque-paint attribute with the
// transparency, and schedules a frame when the core says one is due.

namespace morvex {
namespace {

// Hears the view shown, without an event handler in its public class.
class ShowWatch final : public QObject {
public:
    explicit ShowWatch(std::function<void()> shown) : m_shown(std::move(shown)) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

} // namespace

TextViewPrivate::TextViewPrivate(TextView& view)
    : q(view),
      m_core(view, "TextView", lcMorvexView,
             {[this] { scheduleFrame(); },
              [this](Property p) {
                  if (p == Property::Transparent)
                      q.setAttribute(Qt::WA_OpaquePaintEvent, !m_core.face().flag(Property::Transparent));
              }})
{
    m_showWatch = std::make_unique<ShowWatch>([this] { shown(); });
    q.installEventFilter(m_showWatch.get());
}

TextViewPrivate::~TextViewPrivate()
{
    // The render thread lets the view's renderer go; a frame under way is dropped, and no notice
    // reaches the receiver once the channel is closed.
    if (m_channel)
        m_channel->close();
    setDrawing(false);
    // A build under way is cancelled and left to end on its own (the core's geometry).
}

TextViewControl& viewControl(TextView& view)
{
    return TextViewPrivate::of(view);
}

const TextViewControl& viewControl(const TextView& view)
{
    return TextViewPrivate::of(view);
}

} // namespace morvex
