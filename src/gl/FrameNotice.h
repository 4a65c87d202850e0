#pragma once

// Where a view hears that a frame came back from the render thread: an object of the view's
// thread that runs onFrame when the render thread posts it a bare event. Nothing else crosses
// threads this way; the frame itself is taken under the channel's lock.

#include <QObject>

#include <functional>

class QEvent;

namespace morvex::gl {

class FrameNotice final : public QObject {
public:
    explicit FrameNotice(std::function<void()> onFrame) : m_onFrame(std::move(onFrame)) {}

    // From any thread, while the object lives.
    void post();

protected:
    bool event(QEvent* event) override;

private:
    std::function<void()> m_onFrame;
};

} // namespace morvex::gl
