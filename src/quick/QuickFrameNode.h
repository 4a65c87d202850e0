#pragma once

// TextView3D's frame in the scene graph, where Qt Quick renders with OpenGL: drawn on Qt
// Quick's render thread with Qt Quick's own context, just before the window renders
// (QQuickWindow::beforeRendering), into a texture, and shown by a render node in the window's
// own pass. The frame never leaves the GPU: no read-back, no image upload. Shown one texel to a
// pixel (the usual case), a multisampled frame is averaged from its samples as it is drawn into
// the window, so no separate resolve pass runs; scaled, turned or in a layer of another size it
// is resolved and drawn filtered. A transparent frame is premultiplied and blends in the scene
// graph; an opaque one is drawn without blending.
//
// The item hands the node its newest frame request while the scene graph synchronizes (the GUI
// thread waits then); the node tells the item what became of it through FrameReports.

#include "gl/FrameNotice.h"
#include "gl/FrameRequest.h"

#include <QRectF>
#include <QSGNode>
#include <QSize>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class QQuickWindow;

namespace morvex::gl {
class TextureFrames;
}

namespace morvex::quick {

// What the render thread tells the item: the newest answer, and how many frames were drawn.
// The item posts nothing here; it lets go of its notice before it goes.
class FrameReports {
public:
    void setNotice(gl::FrameNotice* notice);
    void report(gl::FinishedFrame answer);
    gl::FinishedFrame newest() const;
    std::uint64_t drawnCount() const;

private:
    mutable std::mutex m_mutex;
    gl::FrameNotice* m_notice = nullptr;
    gl::FinishedFrame m_newest;
    std::uint64_t m_drawn = 0;
};

class FramePresentNode;

// The frame's texture, drawn by a child render node once there is one.
class QuickFrameNode final : public QSGNode {
public:
    QuickFrameNode(QQuickWindow* window, std::shared_ptr<FrameReports> reports);
    ~QuickFrameNode() override;

    // While the scene graph synchronizes: the frame to draw next (serial names it), and where
    // it goes in the item (logical pixels).
    void setRequest(const gl::FrameRequest& request, std::uint64_t serial, bool transparent);
    void setRect(const QRectF& rect);
    std::uint64_t requestSerial() const noexcept { return m_serial; }

private:
    friend class FramePresentNode;
    void render(); // on the render thread, before the window renders

    QQuickWindow* m_window;
    std::shared_ptr<FrameReports> m_reports;
    std::unique_ptr<gl::TextureFrames> m_frames;
    std::optional<gl::FrameRequest> m_pending;
    std::uint64_t m_serial = 0;
    bool m_transparent = false;
    bool m_drawnTransparent = false; // of the frame in m_frames
    QRectF m_rect;
    FramePresentNode* m_present; // a child
    QMetaObject::Connection m_beforeRendering;
};

} // namespace morvex::quick
