#pragma once

// morvex::TextView: a widget that shows a text as extruded, lit 3D letters.
//
//     auto* view = new morvex::TextView(parent);
//     view->setText(QStringLiteral("Hello"));
//     view->setRotation({20, 30, 0});
//     connect(slider, &QSlider::valueChanged, view, [view](int v) { view->setExtrusion(v / 100.0); });
//
// Every property has a getter, a setter (a public slot) and a NOTIFY signal <name>Changed that
// fires exactly once for each real change, whoever made it; writing the value a property
// already has emits nothing and draws nothing. Changes made together draw one new frame.
// Setters never throw: a refused value leaves the property as it was and logs a
// warning in the logging category "morvex.view". Lengths are in em (the font's height).
//
// Refused values:
//   extrusion        outside 0.01 .. 10 em
//   font             no family, a family over 255 characters, a size not given in points
//                    (pixel-sized fonts) or outside (0, 16383.5] points
//   foregroundColor, backgroundColor   an invalid QColor (alpha is ignored everywhere)
//   lightPosition, position, scale, rotation   a component that is not finite
//   specular         outside 0 .. 1
//   alignment        no horizontal flag, more than one, or Qt::AlignJustify
//   quality          outside 1 .. 10
//   bevelSize, bevelDepth   not finite, or above 1 em (zero or less: no bevel)
//   bevelSegments    outside 1 .. 16
//   smoothAngle      outside 0 .. 180 degrees
//   lineSpacing      outside 0.1 .. 10 (a factor of the font's line height)
//   letterSpacing    outside -1 .. 10 em
//   wrapWidth        outside 0 .. 100000 em (0: no wrapping)
//   antialiasing     other than 0, 2, 4 or 8
//   colorPalette     outside 0 .. 65535 (a colour font with fewer palettes uses its first)
// text, lighting, transparent, fit, monochrome, backgroundImage (a null image: none) and sideColor (an
// invalid colour: the sides take the foreground colour) take any value.
//
// Frames: every view of the process draws on one render thread. A change hands it the frame
// once the write is complete, and the view shows the frame when it is back; the GUI thread never
// waits for the GL driver while the view animates, and keeps running while frames are drawn. A
// paint waits only when the view has no frame of the part that shows (its first paint, a new
// size, a scrolled viewport). renderedImage() always waits for the frame of the current values.
//
// Long texts: a text of up to a couple of hundred characters is laid out and built before its
// frame is handed over, so that frame shows it. A longer one is built on Qt's global thread pool: the
// view keeps showing its last complete frame (never half a text), a newer change drops a
// build that has gone stale, and the new text appears in one frame once it is built.
// renderedImage() waits for it. A text longer than the builder takes (2 Mi UTF-16 units) is
// kept by text() all the same; the view logs why and draws no letters until the text fits.
//
// What is drawn: only the part of the widget that shows (in a scroll area, the viewport's
// part), so a very large widget costs what its visible part costs.
//
// Trouble is said in the view's rectangle, logged once, and never stops the properties:
//   no OpenGL 3.3       the view says so and draws nothing (hasOpenGL() false)
//   no font installed   "No font could be loaded...": the view draws as soon as a font
//                       becomes available (QFontDatabase::addApplicationFont, for one)
//   a frame too large   "Too large to draw: W x H pixels" and why, when the visible part is
//                       larger than OpenGL takes here (renderedImage() is null then); OpenGL
//                       stays in use and the next size that fits draws again

#include <morvex/MorvexViewExport.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QSharedDataPointer>
#include <QString>
#include <QVector3D>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace morvex {

class TextViewPrivate;

class MORVEX_VIEW_EXPORT TextView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(double extrusion READ extrusion WRITE setExtrusion NOTIFY extrusionChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE setForegroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QVector3D lightPosition READ lightPosition WRITE setLightPosition NOTIFY lightPositionChanged)
    Q_PROPERTY(QVector3D position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(QVector3D scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(QVector3D rotation READ rotation WRITE setRotation NOTIFY rotationChanged)
    Q_PROPERTY(bool lighting READ lighting WRITE setLighting NOTIFY lightingChanged)
    Q_PROPERTY(double specular READ specular WRITE setSpecular NOTIFY specularChanged)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(QImage backgroundImage READ backgroundImage WRITE setBackgroundImage NOTIFY backgroundImageChanged)
    Q_PROPERTY(int quality READ quality WRITE setQuality NOTIFY qualityChanged)
    Q_PROPERTY(bool transparent READ isTransparent WRITE setTransparent NOTIFY transparentChanged)
    Q_PROPERTY(double bevelSize READ bevelSize WRITE setBevelSize NOTIFY bevelSizeChanged)
    Q_PROPERTY(double bevelDepth READ bevelDepth WRITE setBevelDepth NOTIFY bevelDepthChanged)
    Q_PROPERTY(int bevelSegments READ bevelSegments WRITE setBevelSegments NOTIFY bevelSegmentsChanged)
    Q_PROPERTY(double smoothAngle READ smoothAngle WRITE setSmoothAngle NOTIFY smoothAngleChanged)
    Q_PROPERTY(QColor sideColor READ sideColor WRITE setSideColor NOTIFY sideColorChanged)
    Q_PROPERTY(double lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
    Q_PROPERTY(double letterSpacing READ letterSpacing WRITE setLetterSpacing NOTIFY letterSpacingChanged)
    Q_PROPERTY(double wrapWidth READ wrapWidth WRITE setWrapWidth NOTIFY wrapWidthChanged)
    Q_PROPERTY(bool fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(int antialiasing READ antialiasing WRITE setAntialiasing NOTIFY antialiasingChanged)
    // Colour fonts' glyphs: a solid per layer in the palette's colours, or (monochrome) their
    // plain outlines in the text's colours.
    Q_PROPERTY(bool monochrome READ monochrome WRITE setMonochrome NOTIFY monochromeChanged)
    Q_PROPERTY(int colorPalette READ colorPalette WRITE setColorPalette NOTIFY colorPaletteChanged)

public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    // A carriage return, CR LF or LF starts a new line.
    QString text() const;
    // Family, weight, point size, italic, underline and strike-out; the point size sets how
    // large the letters are (1 em is the size in points / 10 world units). It hides
    // QWidget::font(), which the view does not use for its letters.
    QFont font() const;
    // Depth of the letters in em.
    double extrusion() const;
    QColor foregroundColor() const;
    QColor backgroundColor() const;
    // Where the light is, in view space (the camera sits at the origin looking down -Z).
    QVector3D lightPosition() const;
    // Where the text's centre is, in view space.
    QVector3D position() const;
    QVector3D scale() const;
    // Degrees about the view's fixed X, Y and Z axes, applied in that order; never wrapped.
    QVector3D rotation() const;
    // Shaded when true, flat foreground colour when false.
    bool lighting() const;
    // Strength of the highlight, 0 to 1.
    double specular() const;
    // How the lines line up: Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    Qt::Alignment alignment() const;
    // Drawn behind the text at its own size from the top left corner; null for none.
    QImage backgroundImage() const;
    // Fineness of the curves, 1 coarse to 10 fine.
    int quality() const;
    // The parent shows through wherever no letter is drawn.
    bool isTransparent() const;
    // The bevel round the letters' front and back edges, in em; zero or less for none.
    double bevelSize() const;
    double bevelDepth() const;
    int bevelSegments() const;
    // Edges whose faces meet at less than this angle (degrees) are shaded smooth.
    double smoothAngle() const;
    // Colour of the letters' sides; invalid when they take the foreground colour.
    QColor sideColor() const;
    // Distance between lines as a factor of the font's line height.
    double lineSpacing() const;
    // Added after each character, in em.
    double letterSpacing() const;
    // Lines longer than this (in em) break between words; 0 for no wrapping.
    double wrapWidth() const;
    // Whether the text is scaled to fill the view (a thin margin stays free), whatever its length
    // and font size: on top of scale, about position, for the text as it is turned in each frame.
    // False by default: the font's size and position decide, and a long text runs off the edges.
    bool fit() const;
    // Samples per pixel: 0 (none: hard edges, the cheapest frames), 2, 4 (the default) or 8.
    // Where the driver offers fewer, the most it offers.
    int antialiasing() const;
    bool monochrome() const;
    int colorPalette() const;

    // Whether frames are drawn with OpenGL (tries to set it up on first use). Without it the
    // view says so in its rectangle and its properties keep working.
    bool hasOpenGL();
    // Why OpenGL is not used; empty while it is.
    QString openGLProblem() const;
    // The face the letters are drawn in: the font's, or the one that stands in for it.
    QString faceName() const;
    // The frame of the current values at device pixels, waiting for the render thread to draw it
    // if anything visible changed; null without OpenGL.
    QImage renderedImage();
    // Frames drawn so far (taken back from the render thread; a frame overtaken by a newer one
    // before it was drawn is not drawn at all).
    std::uint64_t frameCount() const noexcept;
    // Triangles and vertices of the geometry drawn (0 before the first frame).
    std::size_t triangleCount() const;
    std::size_t vertexCount() const;
    // The index in text() of the character drawn at pos (logical pixels of the view), with
    // the rotation and perspective of the frame; -1 where no letter is. While a long text is
    // still being built, the letters on screen are the ones asked about.
    int characterAt(const QPoint& pos) const;
    // Writes the text as the view shows it (font, extrusion, bevels, lines; the foreground
    // colour on the faces and sideColor, or the foreground, on the sides) to a mesh file in
    // the format its extension names: .stl, .obj (with its .mtl), .glb or .gltf (with its
    // .bin). Capitals are 10 mm high; rotation, position and scale are not applied. The
    // geometry written is the one the view draws (a build under way is waited for, not
    // repeated). Never throws: on failure it logs, leaves no half-written file, returns false
    // and puts the reason in *error.
    bool saveMesh(const QString& path, QString* error = nullptr) const;
    // How saveMesh writes: the size of the letters, and a bound on the work. A value, implicitly
    // shared (copies are cheap and detach on their first write), as Qt's value classes are.
    class MORVEX_VIEW_EXPORT MeshFileOptions {
    public:
        MeshFileOptions();
        MeshFileOptions(const MeshFileOptions& other);
        MeshFileOptions(MeshFileOptions&& other) noexcept;
        MeshFileOptions& operator=(const MeshFileOptions& other);
        MeshFileOptions& operator=(MeshFileOptions&& other) noexcept;
        ~MeshFileOptions();
        void swap(MeshFileOptions& other) noexcept { d.swap(other.d); }

        // Height of the capital letters in the file, in millimetres: above 0; 10 by default.
        double capHeightMm() const;
        void setCapHeightMm(double millimetres);
        // More triangles than this are refused before anything is written, so that the time
        // and memory a save takes stay bounded (a bevelled page of text makes millions);
        // 0 (the default): no bound. triangleCount() says what the current text makes.
        std::size_t maxTriangles() const;
        void setMaxTriangles(std::size_t triangles);

        bool operator==(const MeshFileOptions& other) const;
        bool operator!=(const MeshFileOptions& other) const { return !(*this == other); }

    private:
        class Data;
        QSharedDataPointer<Data> d;
    };
    bool saveMesh(const QString& path, const MeshFileOptions& options, QString* error = nullptr) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setText(const QString& text);
    void setFont(const QFont& font);
    void setExtrusion(double extrusion);
    void setForegroundColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    void setLightPosition(const QVector3D& position);
    void setPosition(const QVector3D& position);
    void setScale(const QVector3D& scale);
    void setRotation(const QVector3D& degrees);
    void setLighting(bool lighting);
    void setSpecular(double specular);
    void setAlignment(Qt::Alignment alignment);
    void setBackgroundImage(const QImage& image);
    void setQuality(int quality);
    void setTransparent(bool transparent);
    void setBevelSize(double em);
    void setBevelDepth(double em);
    void setBevelSegments(int segments);
    void setSmoothAngle(double degrees);
    void setSideColor(const QColor& color);
    void setLineSpacing(double factor);
    void setLetterSpacing(double em);
    void setWrapWidth(double em);
    void setFit(bool fit);
    void setAntialiasing(int samples);
    void setMonochrome(bool monochrome);
    void setColorPalette(int palette);

Q_SIGNALS:
    void textChanged(const QString& text);
    void fontChanged(const QFont& font);
    void extrusionChanged(double extrusion);
    void foregroundColorChanged(const QColor& color);
    void backgroundColorChanged(const QColor& color);
    void lightPositionChanged(const QVector3D& position);
    void positionChanged(const QVector3D& position);
    void scaleChanged(const QVector3D& scale);
    void rotationChanged(const QVector3D& degrees);
    void lightingChanged(bool lighting);
    void specularChanged(double specular);
    void alignmentChanged(Qt::Alignment alignment);
    void backgroundImageChanged(const QImage& image);
    void qualityChanged(int quality);
    void transparentChanged(bool transparent);
    void bevelSizeChanged(double em);
    void bevelDepthChanged(double em);
    void bevelSegmentsChanged(int segments);
    void smoothAngleChanged(double degrees);
    void sideColorChanged(const QColor& color);
    void lineSpacingChanged(double factor);
    void letterSpacingChanged(double em);
    void wrapWidthChanged(double em);
    void fitChanged(bool fit);
    void antialiasingChanged(int samples);
    void monochromeChanged(bool monochrome);
    void colorPaletteChanged(int palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TextViewPrivate;
    const std::unique_ptr<TextViewPrivate> d;
};

} // namespace morvex
