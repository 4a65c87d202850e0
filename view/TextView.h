#pragma once

// The 3D text view: a widget that shows its Text as extruded, lit letters. Hosts reach its
// properties through the Dispatch contract; a change redraws at most one frame, and only
// when it changes the picture. Frames are drawn with OpenGL offscreen and painted as an
// image, so the widget stacks and blends like any other; without OpenGL it says so in its
// rectangle and keeps answering property calls.

#include "Dispatch.h"
#include "TextViewProperties.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <span>

namespace morvex {

namespace gl {
class TextRenderer;
}

class TextView : public QWidget, public Dispatch {
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    Variant getProperty(DispId id) override;
    void setProperty(DispId id, const Variant& value) override;

    TextViewProperties& properties() { return m_properties; }
    const TextViewProperties& properties() const { return m_properties; }

    // Takes the view's saved state: the record behind its 32-bit length, as the window design
    // hands it over. All values or none: on SavedStateError nothing has changed.
    void restore(std::span<const std::uint8_t> stream);

    // Whether frames are drawn with OpenGL (tries to set it up on first use).
    bool hasOpenGL();
    // Why OpenGL is not used, empty while it is.
    QString openGLProblem() const { return m_glProblem; }
    // The face the letters are drawn in (the Font's, or the one that stands in for it).
    QString faceName() const;
    // Frames drawn so far.
    std::uint64_t frameCount() const noexcept { return m_frameCount; }
    // The current frame, drawn first if anything visible changed; a null image without OpenGL.
    QImage renderedImage();
    // Triangles and vertices of the current mesh as uploaded (0 before the first frame).
    std::size_t triangleCount() const;
    std::size_t vertexCount() const;

    QSize sizeHint() const override { return {313, 265}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void propertyChanged(Property property);
    // Whether the property's value shows in the frame given the others (no light without lighting).
    bool showsInFrame(Property property) const;
    bool ensureRenderer();
    bool ensureFrame();
    void giveUpOpenGL(const QString& why);
    void paintUnavailable(QPainter& painter);

    TextViewProperties m_properties;
    std::unique_ptr<gl::TextRenderer> m_renderer;
    bool m_glTried = false;
    QString m_glProblem;
    QImage m_frame;
    bool m_frameStale = true;
    bool m_meshStale = true;
    bool m_pictureStale = true;
    std::uint64_t m_frameCount = 0;
};

} // namespace morvex
