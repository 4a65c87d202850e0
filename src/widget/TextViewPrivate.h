#pragma once

// What lies behind morvex::TextView: the view core (viewcore/ViewCore.h), which holds the
// property set, the geometry, the failure states and saveMesh as the QML item's does, and how
// the widget's frames reach the screen. Its jobs each have a file:
//   TextViewPrivate.cpp   the control face (dispatch writes, the saved-state record) and what
//                         the widget itself does about a change
//   ViewFrames.cpp        frames of the part that shows (drawn on the render thread), painting,
//                         picking

#include <morvex/TextView.h>

#include "geometry/TextGeometry.h"
#include "gl/FrameChannel.h"
#include "gl/FrameNotice.h"
#include "gl/RenderThread.h"
#include "model/Property.h"
#include "model/TextViewProperties.h"
#include "scene/FrameSettings.h"
#include "viewcore/ViewCore.h"
#include "widget/TextViewControl.h"
#include "widget/ViewLogging.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <deque>
#include <cstdint>
#include <memory>

class QPainter;

namespace morvex {

class TextViewPrivate final : public TextViewControl {
public:
    explicit TextViewPrivate(TextView& view);
    ~TextViewPrivate() override;
    TextViewPrivate(const TextViewPrivate&) = delete;
    TextViewPrivate& operator=(const TextViewPrivate&) = delete;

    static TextViewPrivate& of(TextView& view) { return *view.d; }
    static const TextViewPrivate& of(const TextView& view) { return *view.d; }

    // The control face: typed errors.
    Variant getProperty(DispId id) override { return m_core.face().getProperty(id); }
    void setProperty(DispId id, const Variant& value) override { m_core.face().setProperty(id, value); }
    void set(Property property, const Variant& value) override { m_core.face().set(property, value); }
    const TextViewProperties& properties() const override { return m_core.properties(); }
    void restore(std::span<const std::uint8_t> stream) override { m_core.face().restore(stream); }
    QRect frameRect() const override { return m_frameRect; }

    // The Qt face's properties.
    PropertyFace& face() { return m_core.face(); }
    const PropertyFace& face() const { return m_core.face(); }

    // Frames and painting (ViewFrames.cpp).
    // Opens the view's channel to the render thread; the first time, waits for it to say whether
    // OpenGL works. False when it does not.
    bool ensureRenderer();
    void giveUpOpenGL(const QString& why);
    // Brings the frame up to date for `wanted` (device pixels of the whole widget), waiting for
    // the render thread. With waitForText, a build of the current text is finished first,
    // whatever its length. False when no frame can be drawn: no OpenGL, or a size too large.
    bool ensureFrame(QRect wanted, bool waitForText);
    // After a change that shows: a frame of the part that shows is handed to the render thread
    // once the change is complete (queued, so that any number of writes make one frame).
    void scheduleFrame();
    void submitScheduled();
    // Hands the render thread a frame of the current properties for wanted; returns its serial.
    std::uint64_t submitFrame(QRect wanted);
    // Takes the newest finished frame, if it is newer than the one held.
    void adoptNewest();
    void adopt(const gl::FinishedFrame& frame);
    // The serial of a submitted, unfinished frame of the current content for wanted; 0 if none.
    std::uint64_t frameOnTheWay(QRect wanted) const;
    bool frameIsCurrent(QRect wanted) const;
    void setDrawing(bool drawing);
    // The widget's whole frame, in device pixels.
    QRect wholeFrame() const;
    // What a paint of `exposed` (logical) needs: the visible part, rounded out to device pixels.
    QRect visiblePart(const QRect& exposed) const;
    int characterAt(const QPoint& pos);
    // `picture`: the paint goes elsewhere than the window (QWidget::grab(), render()), and so
    // shows the frame of the properties as they are now, waiting for it.
    void paint(QPainter& painter, const QRect& exposed, bool picture);
    void paintMessage(QPainter& painter, const QString& message, bool fill);
    // The view is shown: one that lost OpenGL tries again (a new render thread, once every view
    // let the one that failed go).
    void shown();

    std::shared_ptr<gl::RenderThread> m_renderThread;
    std::shared_ptr<gl::FrameChannel> m_channel; // null until opened, and once OpenGL failed
    // Where finished frames are announced, and where the frame of a change is scheduled.
    std::unique_ptr<gl::FrameNotice> m_frameReceiver = std::make_unique<gl::FrameNotice>([this] { adoptNewest(); });
    bool m_glTried = false;
    std::unique_ptr<QObject> m_showWatch; // hears the view shown
    struct Submitted {
        std::uint64_t serial;
        std::uint64_t content;
        QRect rect;
    };
    std::deque<Submitted> m_submitted; // frames on the way, oldest first
    std::uint64_t m_probeSerial = 0;   // the frame that asked whether OpenGL works
    bool m_frameScheduled = false;
    bool m_drawing = false;            // counted in viewsDrawing()
    // The frame held: what the render thread answered last.
    QImage m_frame;
    QRect m_frameRect; // the device pixels of the widget that m_frame holds
    std::uint64_t m_frameSerial = 0;
    std::uint64_t m_frameContent = 0;
    QRect m_frameWanted; // the part it was asked for (m_frameRect is empty when it failed)
    std::uint64_t m_frameCount = 0;

private:
    TextView& q;

public:
    // What the view is (last: its hooks reach the members above).
    ViewCore m_core;
};

} // namespace morvex
