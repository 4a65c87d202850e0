#pragma once

// The OpenGL 3.3 core renderer of one 3D text view. It draws the view's glyph placements into
// an offscreen framebuffer (4x multisampled when available) and reads the pixels back into a
// premultiplied image for the widget to paint. The context, the shaders, the glyph meshes on
// the GPU and the framebuffers are shared by every view of the process (RenderContext); a
// renderer keeps only its instance offsets and its background picture. Only the gl layer calls gl*.

#include "scene/FrameSettings.h"
#include "gl/GlHandle.h"
#include "scene/InstanceBatches.h"
#include "scene/PicturePixels.h"
#include "gl/RenderContext.h"
#include "geometry/TextGeometry.h"
#include "geometry/solid/TextMesh.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QVector3D>
#include <QVector4D>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace morvex::gl {

class PictureLayer;
class PixelReadback;
class RenderTarget;

class TextRenderer {
public:
    // Set (to anything) in the environment, it makes every renderer fail as if the machine
    // had no OpenGL: for checking the view's fallback.
    static constexpr const char* kDisableVariable = RenderContext::kDisableVariable;

    // What the last frame cost.
    struct FrameStats {
        std::size_t drawnPlacements = 0; // placements not culled
        std::size_t drawCalls = 0;
        std::uint64_t meshUploads = 0; // glyph meshes that had to go to the GPU for it
        QRect region;                  // pixels cleared, drawn and read back (of the drawn part)
    };

    // Joins (or makes) the process's shared context and checks that a framebuffer works.
    // Throws OpenGLUnavailableError when OpenGL 3.3 core is not available, ShaderError when a
    // shader does not build.
    explicit TextRenderer(int wantedSamples = ViewLook::kSamples);
    // A renderer that draws with context (current now, and whenever the renderer is used or
    // destroyed), into a texture of its own: see drawToTexture.
    TextRenderer(std::shared_ptr<RenderContext> context, int wantedSamples);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The placements to draw from now on. version names the geometry: a call with the version
    // already shown does nothing, so the caller may pass its current geometry every frame.
    // Meshes are uploaded when first drawn, and only those not on the GPU yet.
    void setGeometry(const TextGeometry& geometry, std::uint64_t version);
    // The same with the placements already grouped (InstanceBatches is plain data that a
    // worker thread can make, so that a long text costs the GUI thread nothing here).
    void setGeometry(std::shared_ptr<const InstanceBatches> batches, std::uint64_t version);
    // One mesh drawn where it is (a geometry of one placement at the origin).
    void setMesh(const TextMesh& mesh);
    void setPicture(const PicturePixels& picture);

    // Draws one frame and reads it into image (resized to settings.pixelSize when needed),
    // as ARGB32_Premultiplied with the image's device pixel ratio set. image must hold the
    // frame this renderer drew last (or anything else of another size): when only the text
    // moved, only the pixels its old and new bounds cover are drawn and read again.
    // settings.modelView must move the geometry's centre to Position (makeFrameSettings with
    // the geometry's centre()).
    void render(const FrameSettings& settings, QImage& image);
    // The same for the part visibleRect (device pixels of the whole frame, clipped to it) of
    // the frame: image becomes that part alone, visibleRect.size() pixels, to be painted at
    // visibleRect's top-left. Costs what the part shows, not what the whole widget would.
    // An empty part leaves image null.
    void render(const FrameSettings& settings, QImage& image, QRect visibleRect);

    // Frames whose pixels the renderer keeps itself, read back through pixel buffers so that the
    // caller does not wait for the driver while it draws (the render thread's way):
    // beginFrame draws the part visibleRect of a frame, as render() does, and starts its
    // read-back; finishFrame waits for the oldest frame begun and returns it, whole, visibleRect's
    // size (null for an empty part). Up to PixelReadback::kBuffers frames may be under way
    // (canBeginFrame); a frame that throws is not under way. The image returned is shared: the
    // renderer copies it before it writes the next frame into it.
    bool canBeginFrame() const noexcept;
    bool frameUnderWay() const noexcept { return !m_begun.empty(); }
    void beginFrame(const FrameSettings& settings, QRect visibleRect);
    QImage finishFrame();
    // Frames that stay on the GPU, for a scene graph to draw: the frame goes into the renderer's
    // own texture (resolved, RGBA8, premultiplied, top row first), which is returned; its size
    // is settings.pixelSize. The texture lives until the size changes or the renderer goes,
    // and keeps the frame until the next call, which redraws only what the text covered or
    // covers now when nothing else changed. The current framebuffer is left as the default one.
    // Throws FramebufferSizeError when the size cannot be drawn.
    GLuint drawToTexture(const FrameSettings& settings);
    // The same for a scene graph that can average the samples itself as it shows the frame:
    // when the samples are in a texture (RenderTarget::multisampledTexture) they are left
    // unresolved and that texture is returned with its samples per pixel; otherwise the frame is
    // resolved as drawToTexture does and multisampled is 0. resolvedTexture() resolves them
    // after all, for a frame that is shown scaled.
    struct Textures {
        GLuint multisampled = 0;
        int samples = 1;
        // The pixels (top row first) where the frame may differ from its flat background: the
        // bounds of each letter or line drawn (of the whole text when it has many lines), or all
        // of it over a picture; empty when the text is out of sight.
        QRegion content;
        // The frame's colour everywhere else, premultiplied (all 0 when transparent), as the
        // frame was cleared to it.
        QVector4D background;
    };
    Textures drawToTextures(const FrameSettings& settings);
    // The texture of drawToTexture holding the frame drawn last, resolving first whatever
    // frames drawn since left unresolved (only the pixels they changed). Leaves the default
    // framebuffer bound; 0 before the first frame.
    GLuint resolvedTexture();

    // What the frame finished last changed since the one before: the pixels drawn and read back
    // (device pixels of the part drawn; all of it when the part moved or was drawn whole).
    QRect lastFrameChange() const noexcept { return m_lastRegion; }

    int samples() const noexcept { return m_samples; }
    // Of all placements of the geometry as set.
    std::size_t triangleCount() const noexcept { return m_batches->triangleCount(); }
    std::size_t vertexCount() const noexcept { return m_batches->vertexCount(); }
    const FrameStats& lastFrameStats() const noexcept { return m_stats; }
    // The context this renderer draws with (shared by every renderer of the process).
    RenderContext& context() const noexcept { return *m_context; }

private:
    // What the whole frame's background depends on; when it changes, the frame is redrawn whole.
    struct Background {
        QSize pixelSize;
        QPoint frameOrigin;
        qreal devicePixelRatio = 1.0; // the picture's size in pixels
        bool transparent = false;
        QVector3D backColor;
        bool drawPicture = false;
        bool operator==(const Background&) const = default;
    };

    // What a frame begun and not yet finished will need.
    struct BegunFrame {
        QSize pixelSize; // empty: an empty part
        QRect region;
        qreal devicePixelRatio = 1.0;
    };

    // The pixels to draw: the old and new text's when holdsLastFrame says the pixels of the
    // frame drawn last are kept, the whole frame otherwise.
    QRect damagedRegion(const FrameSettings& settings, bool holdsLastFrame);
    // Clears and draws region of the frame s (cropped to the part drawn) in the target.
    void drawFrame(const FrameSettings& s, QRect region);
    void drawText(const FrameSettings& settings);
    // Where the placements drawn last lie in the frame s: the projected bounds of each placement
    // when there are few, else of each line's placements (those of one baseline), which leave
    // out what lies between and beside the letters and lines of a turned text; the text's whole
    // bounds when it has many lines.
    QRegion drawnRegion(const FrameSettings& s) const;
    void releaseResources() noexcept;

    std::shared_ptr<RenderContext> m_context;
    int m_releaseListener = 0;
    int m_wantedSamples = 1;
    int m_samples = 1;
    GlBuffer m_instances; // dx, dy of the placements drawn last
    std::unique_ptr<PictureLayer> m_picture;
    std::shared_ptr<RenderTarget> m_target;
    QSize m_targetSize;
    bool m_ownTarget = false;      // drawn into a texture target no other renderer shares
    bool m_targetHoldsLast = false; // the own target holds the frame drawn last
    QRect m_unresolved;             // of the own target's samples, not resolved yet

    std::shared_ptr<const InstanceBatches> m_batches = std::make_shared<const InstanceBatches>();
    std::optional<std::uint64_t> m_version; // unset: geometry given without a version
    std::vector<InstanceBatches::Run> m_runs;
    std::vector<float> m_offsets;
    std::vector<float> m_uploadedOffsets; // what m_instances holds
    bool m_instancesValid = false;
    FrameStats m_stats;

    std::optional<Background> m_lastBackground; // unset: the next frame is drawn whole
    QRect m_lastTextRegion;
    const uchar* m_lastImageBits = nullptr; // the image the last frame went into

    std::unique_ptr<PixelReadback> m_readback;
    std::deque<BegunFrame> m_begun;
    // The frames of beginFrame, finished into two images in turn: the one the caller holds is not
    // written again until the next, so it is never copied on write; the other is brought up to
    // date by copying only the region that changed since it was written.
    std::array<QImage, 2> m_frames;
    int m_frameIndex = 0;   // of the frame finished last
    QRect m_lastRegion;     // what the frame finished last changed in its image
    QSize m_begunSize;  // of the frame begun last; empty when the next is drawn whole
};

} // namespace morvex::gl
