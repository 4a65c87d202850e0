#pragma once

// TextView3D: the 3D text view as a plain Qt Quick item, for programs without a 3D scene.
//
//     TextView3D {
//         width: 313; height: 265
//         text: "Morvex\rActiveX"
//         textRotation: Qt.vector3d(0, angle, 0)
//         foregroundColor: "darkcyan"
//     }
//
// It has the widget's look and properties, each with a change signal that fires once for each
// real change; a refused value (the widget's ranges, from the one property table) logs a
// warning in "morvex.quick" naming the property and the value and changes nothing. The
// widget's rotation, position and scale are textRotation, textPosition and textScale here:
// QQuickItem's own rotation and scale turn and scale the item's rectangle.
//
// Frames are drawn where Qt Quick draws: on its render thread, with its OpenGL context, into a
// texture that its scene graph shows (QuickFrameNode); the item hands over plain frame data
// when it is polished. It draws when Qt Quick renders with OpenGL 3.3 or later; under another
// graphics API, or an older OpenGL, it says why in its rectangle, readable on any background,
// logs once, and its properties keep working. A long text builds on Qt's thread pool while the
// last complete frame stays.

#include "viewcore/ViewCore.h"

#include "gl/FrameNotice.h"
#include "gl/FrameRequest.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QVector3D>

#include <cstdint>
#include <memory>

namespace morvex::quick {

class FrameReports;

class QuickTextView : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextView3D)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(double extrusion READ extrusion WRITE setExtrusion NOTIFY extrusionChanged)
    Q_PROPERTY(QColor foregroundColor READ foregroundColor WRITE setForegroundColor NOTIFY foregroundColorChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(QVector3D lightPosition READ lightPosition WRITE setLightPosition NOTIFY lightPositionChanged)
    Q_PROPERTY(QVector3D textPosition READ textPosition WRITE setTextPosition NOTIFY textPositionChanged)
    Q_PROPERTY(QVector3D textScale READ textScale WRITE setTextScale NOTIFY textScaleChanged)
    Q_PROPERTY(QVector3D textRotation READ textRotation WRITE setTextRotation NOTIFY textRotationChanged)
    Q_PROPERTY(bool lighting READ lighting WRITE setLighting NOTIFY lightingChanged)
    Q_PROPERTY(double specular READ specular WRITE setSpecular NOTIFY specularChanged)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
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
    Q_PROPERTY(bool monochrome READ monochrome WRITE setMonochrome NOTIFY monochromeChanged)
    Q_PROPERTY(int colorPalette READ colorPalette WRITE setColorPalette NOTIFY colorPaletteChanged)
    // Why nothing is drawn (no OpenGL scene graph, no OpenGL 3.3, no font); empty while it draws.
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    // Frames drawn so far.
    Q_PROPERTY(int frameCount READ frameCount NOTIFY frameDrawn)

public:
    explicit QuickTextView(QQuickItem* parent = nullptr);
    ~QuickTextView() override;

    QString text() const;
    QFont font() const;
    double extrusion() const;
    QColor foregroundColor() const;
    QColor backgroundColor() const;
    QVector3D lightPosition() const;
    QVector3D textPosition() const;
    QVector3D textScale() const;
    QVector3D textRotation() const;
    bool lighting() const;
    double specular() const;
    Qt::Alignment alignment() const;
    int quality() const;
    bool isTransparent() const;
    double bevelSize() const;
    double bevelDepth() const;
    int bevelSegments() const;
    double smoothAngle() const;
    QColor sideColor() const;
    double lineSpacing() const;
    double letterSpacing() const;
    double wrapWidth() const;
    bool fit() const;
    int antialiasing() const;
    bool monochrome() const;
    int colorPalette() const;
    QString problem() const { return m_problem; }
    int frameCount() const { return static_cast<int>(m_frameCount); }

    void setText(const QString& text);
    void setFont(const QFont& font);
    void setExtrusion(double em);
    void setForegroundColor(const QColor& color);
    void setBackgroundColor(const QColor& color);
    void setLightPosition(const QVector3D& position);
    void setTextPosition(const QVector3D& position);
    void setTextScale(const QVector3D& scale);
    void setTextRotation(const QVector3D& degrees);
    void setLighting(bool lighting);
    void setSpecular(double specular);
    void setAlignment(Qt::Alignment alignment);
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

    // The index in text of the character drawn at (x, y) (the item's coordinates), with the
    // frame's rotation and perspective; -1 where no letter is.
    Q_INVOKABLE int characterAt(qreal x, qreal y);
    // Writes the text as the view shows it (the foreground colour on the faces, sideColor or
    // the foreground on the sides) to .stl, .obj, .glb or .gltf, from the geometry it draws.
    // options, as the widget's TextView::MeshFileOptions: capHeightMm (the capitals' height,
    // 10 by default) and maxTriangles (a bound on the work; 0, the default, for none):
    //     view.saveMesh("/tmp/hello.stl", { capHeightMm: 25, maxTriangles: 200000 })
    // Never throws: on failure (an unknown option too) it logs, leaves no half-written file and
    // returns false.
    Q_INVOKABLE bool saveMesh(const QString& path);
    Q_INVOKABLE bool saveMesh(const QString& path, const QVariantMap& options);

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void extrusionChanged();
    void foregroundColorChanged();
    void backgroundColorChanged();
    void lightPositionChanged();
    void textPositionChanged();
    void textScaleChanged();
    void textRotationChanged();
    void lightingChanged();
    void specularChanged();
    void alignmentChanged();
    void qualityChanged();
    void transparentChanged();
    void bevelSizeChanged();
    void bevelDepthChanged();
    void bevelSegmentsChanged();
    void smoothAngleChanged();
    void sideColorChanged();
    void lineSpacingChanged();
    void letterSpacingChanged();
    void wrapWidthChanged();
    void fitChanged();
    void antialiasingChanged();
    void monochromeChanged();
    void colorPaletteChanged();
    void problemChanged();
    void frameDrawn();

protected:
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void requestFrame();
    // Takes in what the render thread said of the frames it drew.
    void adoptNewest();
    bool drawsWithOpenGL();
    // Shows the core's message, if any, as the item's problem and notice.
    void showMessage();
    // A notice in the item's rectangle: over its background (covering), or over the frame.
    void showNotice(const QString& message, bool covering);
    void clearNotice();
    void setProblem(const QString& problem);
    QSize logicalSize() const;
    double pixelRatio() const;

    std::unique_ptr<gl::FrameNotice> m_frameReceiver = std::make_unique<gl::FrameNotice>([this] { adoptNewest(); });
    std::shared_ptr<FrameReports> m_reports;
    gl::FrameRequest m_request;        // the frame to show, handed to the node as it syncs
    std::uint64_t m_requestSerial = 0; // 0: none yet
    std::uint64_t m_requestContent = 0; // the core's content count the request shows
    std::uint64_t m_adopted = 0;       // the serial of the answer taken last
    std::uint64_t m_drawnSeen = 0;
    bool m_drawsWithOpenGL = false;    // as the item was polished last
    QString m_problem;
    QImage m_notice;        // what the notice node shows; null: none
    bool m_noticeNew = false;
    std::uint64_t m_frameCount = 0;
    QMetaObject::Connection m_sceneGraphMade; // the window's: a context made again may draw
    // What the view is (last: its hooks reach the members above).
    ViewCore m_core;
};

} // namespace morvex::quick
