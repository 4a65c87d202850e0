#pragma once

// TextGeometry: a text as a Qt Quick 3D geometry, for Model.geometry in a View3D.
//
//     Model {
//         geometry: TextGeometry { text: "Hello"; font.pointSize: 10; bevelSize: 0.02; bevelDepth: 0.02 }
//         materials: [ PrincipledMaterial { baseColor: "gold" }, PrincipledMaterial { baseColor: "brown" } ]
//         scale: Qt.vector3d(100, 100, 100)   // 10 points: one unit to the em
//     }
//
// Built with the public text library (Morvex::Text), the first base line on y = 0, the front
// toward +Z. The font's point size sets the letters' size as it does in TextView3D and the
// widget: one em is pointSize / 10 units of the model's space. Lengths given as properties
// (extrusion, bevels, spacing, wrap width) are in em. Two subsets, "faces" (the caps) and "sides"
// (walls and bevels), take a Model's first and second material.
//
// Picking: Quick 3D 6.4 tests a custom geometry's triangles for its first subset only and the
// second subset by its bounding box, so a View3D pick that reaches the sides reports a point on
// that box. characterAtPick() takes the pick result and the View3D and follows the pick's ray
// through the text's own triangles (faces, walls and bevels alike); characterAtPoint() takes a
// point on the surface (the model's space).
//
// Every text-shaping property of the widget, checked as the widget checks it: a refused value
// logs a warning in "morvex.quick" naming the property and the value and changes nothing.
// With asynchronous (the default) the text builds on Qt's thread pool, off the render and GUI
// threads, and the last complete mesh stays until the new one is in; status says where it is.

#include "viewcore/PropertyFace.h"

#include <morvex/Text.h>

#include <QByteArray>
#include <QFont>
#include <QFutureWatcher>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QtQuick3D/QQuick3DGeometry>
#include <QString>
#include <QVariant>
#include <QVector3D>

namespace morvex::quick {

// A built text with its vertex and index data laid out as Quick 3D takes them, made off the
// GUI thread.
struct PreparedMesh {
    TextSolid solid;   // in em
    float unitsPerEm = 1.0f; // the model's units per em of the vertex data
    QByteArray vertices; // position (3 floats), normal (3 floats) per vertex
    QByteArray indices;  // 32-bit
};

class QuickTextGeometry : public QQuick3DGeometry {
    Q_OBJECT
    QML_NAMED_ELEMENT(TextGeometry)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(double extrusion READ extrusion WRITE setExtrusion NOTIFY extrusionChanged)
    Q_PROPERTY(double bevelSize READ bevelSize WRITE setBevelSize NOTIFY bevelSizeChanged)
    Q_PROPERTY(double bevelDepth READ bevelDepth WRITE setBevelDepth NOTIFY bevelDepthChanged)
    Q_PROPERTY(int bevelSegments READ bevelSegments WRITE setBevelSegments NOTIFY bevelSegmentsChanged)
    Q_PROPERTY(int quality READ quality WRITE setQuality NOTIFY qualityChanged)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    Q_PROPERTY(double lineSpacing READ lineSpacing WRITE setLineSpacing NOTIFY lineSpacingChanged)
    Q_PROPERTY(double letterSpacing READ letterSpacing WRITE setLetterSpacing NOTIFY letterSpacingChanged)
    Q_PROPERTY(double wrapWidth READ wrapWidth WRITE setWrapWidth NOTIFY wrapWidthChanged)
    Q_PROPERTY(double smoothAngle READ smoothAngle WRITE setSmoothAngle NOTIFY smoothAngleChanged)
    Q_PROPERTY(bool asynchronous READ asynchronous WRITE setAsynchronous NOTIFY asynchronousChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString errorString READ errorString NOTIFY statusChanged)
    Q_PROPERTY(QVector3D boundsMin READ boundsMin NOTIFY meshChanged)
    Q_PROPERTY(QVector3D boundsMax READ boundsMax NOTIFY meshChanged)
    Q_PROPERTY(int triangleCount READ triangleCount NOTIFY meshChanged)

public:
    // Null: no text (or nothing built yet); Loading: a build is under way (the last mesh stays);
    // Ready: the mesh is the text's; Error: the text could not be built (errorString says why,
    // and the mesh is empty).
    enum Status { Null, Loading, Ready, Error };
    Q_ENUM(Status)

    explicit QuickTextGeometry(QQuick3DObject* parent = nullptr);
    ~QuickTextGeometry() override;

    QString text() const;
    QFont font() const;
    double extrusion() const;
    double bevelSize() const;
    double bevelDepth() const;
    int bevelSegments() const;
    int quality() const;
    Qt::Alignment alignment() const;
    double lineSpacing() const;
    double letterSpacing() const;
    double wrapWidth() const;
    double smoothAngle() const;
    bool asynchronous() const { return m_asynchronous; }
    Status status() const { return m_status; }
    QString errorString() const { return m_errorString; }
    int triangleCount() const;

    void setText(const QString& text);
    void setFont(const QFont& font);
    void setExtrusion(double em);
    void setBevelSize(double em);
    void setBevelDepth(double em);
    void setBevelSegments(int segments);
    void setQuality(int quality);
    void setAlignment(Qt::Alignment alignment);
    void setLineSpacing(double factor);
    void setLetterSpacing(double em);
    void setWrapWidth(double em);
    void setSmoothAngle(double degrees);
    void setAsynchronous(bool asynchronous);

    // The index in text of the character that the ray origin + t * direction (t >= 0), in the
    // model's space, meets first; -1 when it meets none.
    Q_INVOKABLE int characterAt(const QVector3D& origin, const QVector3D& direction) const;
    // The index in text of the character whose surface lies at point (the model's space),
    // within a hundredth of an em; -1 when none does.
    Q_INVOKABLE int characterAtPoint(const QVector3D& point) const;
    // The index in text of the character that a View3D's pick result (view.pick(x, y)) lies on:
    // the first one met along the pick's ray, from the camera through the result's scene
    // position, when the model hit shows this geometry; -1 when the pick hit nothing, another
    // geometry, or no letter. view is the View3D that picked; the ray is its camera's (the one
    // it names, else the first in its scene).
    Q_INVOKABLE int characterAtPick(QObject* view, const QVariant& pickResult) const;

    // The units of the model's space per em (pointSize / 10).
    float unitsPerEm() const { return m_unitsPerEm; }
    // The mesh as built, in em: for tests and programs that want the plain data.
    const TextSolid& solid() const { return m_solid; }

Q_SIGNALS:
    void textChanged();
    void fontChanged();
    void extrusionChanged();
    void bevelSizeChanged();
    void bevelDepthChanged();
    void bevelSegmentsChanged();
    void qualityChanged();
    void alignmentChanged();
    void lineSpacingChanged();
    void letterSpacingChanged();
    void wrapWidthChanged();
    void smoothAngleChanged();
    void asynchronousChanged();
    void statusChanged();
    // A new mesh is in (bounds, triangles).
    void meshChanged();

protected:
    void classBegin() override;
    void componentComplete() override;

private:
    TextDescription description() const;
    void scheduleBuild();
    void startBuild();
    void buildFinished();
    void apply(const PreparedMesh& prepared);
    void fail(const QString& why);
    void setStatus(Status status, const QString& error = {});

    PropertyFace m_face;
    bool m_asynchronous = true;
    bool m_complete = true; // false between classBegin and componentComplete
    bool m_buildQueued = false;
    bool m_buildWanted = false; // the watched build is for the current shape
    Status m_status = Null;
    QString m_errorString;
    TextSolid m_solid;
    float m_unitsPerEm = 1.0f;
    QFuture<PreparedMesh> m_build;
    QFutureWatcher<PreparedMesh> m_watcher;
};

} // namespace morvex::quick
