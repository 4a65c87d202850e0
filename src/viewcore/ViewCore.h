#pragma once

// What a view of the 3D text is, whichever face shows it: morvex::TextView (a widget) and
// TextView3D (a Qt Quick item) each hold one and keep only their Qt API and how a frame
// reaches the screen. It owns
//   - the property set and its change announcements (PropertyFace),
//   - the geometry and its builds, cancelled by a newer shape, brought back when a font is
//     added, freed off the application's thread (ViewGeometry),
//   - what a frame of it is: a count of the changes that show, the frame settings at a size,
//     the request handed to the renderer, the letter at a point of the frame,
//   - its failure states (OpenGL lost and back, a size too large, no font, a failed build)
//     and the one message a face shows for them,
//   - saveMesh, from the geometry it holds.
// The face hears through `redraw` that it should draw a new frame: a change that shows, or
// geometry that came in.

#include "gl/FrameRequest.h"
#include "scene/FrameSettings.h"
#include "viewcore/PropertyFace.h"
#include "viewcore/ViewGeometry.h"

#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

namespace morvex {

// How saveMesh writes, as the widget's TextView::MeshFileOptions says it: the capitals' height in
// the file, and a bound on the work (0: none).
struct MeshFileOptions {
    double capHeightMm = 10.0;
    std::size_t maxTriangles = 0;
};

// Options from a script's object (QML): the same names; an unknown name or a value of the wrong
// type throws ComponentError naming it.
MeshFileOptions meshFileOptions(const QVariantMap& map);

// What a face shows instead of, or over, its frame.
struct ViewMessage {
    QString text;         // empty: none
    bool covers = false;  // drawn over the background instead of the frame; else over the frame
};

class ViewCore {
public:
    struct Hooks {
        std::function<void()> redraw;                 // draw a new frame
        std::function<void(Property)> changed;        // every table property that changed
    };

    ViewCore(QObject& face, const char* typeName, PropertyFace::Category category, Hooks hooks,
             std::initializer_list<PropertyFace::Rename> renames = {});
    ~ViewCore();
    ViewCore(const ViewCore&) = delete;
    ViewCore& operator=(const ViewCore&) = delete;

    PropertyFace& face() { return m_face; }
    const PropertyFace& face() const { return m_face; }
    const TextViewProperties& properties() const { return m_face.properties(); }

    // The geometry (ViewGeometry.h). Brings it up to date, or starts a background build for it;
    // new geometry counts as a change that shows.
    void updateGeometry(bool waitForText);
    const ViewGeometry& geometry() const { return m_geometry; }
    // The geometry of the current properties, waiting for a build under way; null when there is
    // none to show (the build failed or drew nothing).
    const TextGeometry* currentGeometry();
    // The face of the font the text is drawn with; empty when no font can be loaded.
    QString faceName() const;

    // Counts the changes that show: a frame made at one count is current while it stays.
    std::uint64_t content() const noexcept { return m_content; }
    // The face's size or pixel ratio changed.
    void sizeChanged() { ++m_content; }
    // The frame of the whole view at logical size and device pixel ratio.
    FrameSettings frameSettings(QSize logical, double ratio) const;
    // What the renderer draws for the part visible (device pixels) of that frame.
    gl::FrameRequest frameRequest(QSize logical, double ratio, QRect visible);
    // The index in the text of the character drawn at devicePixel of that frame; -1 where none.
    // A short text is there at once; a long one once its build is in.
    int characterAt(QSize logical, double ratio, QPointF devicePixel);
    int samples() const;

    // Failure states. OpenGL could not be used: why (for callers and the log) and the words the
    // face shows; logged once per face type and process. Back: the face may draw again.
    void loseOpenGL(const QString& why, const QString& shown);
    void openGLBack();
    bool openGLLost() const noexcept { return m_glLost; }
    const QString& openGLProblem() const noexcept { return m_glProblem; }
    // The renderer's answer for a frame: a size too large is a failure until a frame is drawn.
    // Returns false when the answer is that OpenGL cannot be used (the face calls openGLLost).
    bool frameAnswered(const gl::FinishedFrame& frame);
    bool tooLarge() const noexcept { return !m_sizeProblem.isEmpty(); }
    // The one message the face shows now: OpenGL lost, a size too large (both instead of the
    // frame), no font or a failed build (over it); empty while it draws.
    ViewMessage message() const;

    // Writes the text as the view shows it (the foreground colour on the faces, sideColor or the
    // foreground on the sides) from the geometry held, waiting for a build under way rather than
    // building again. Never throws: on failure it logs, leaves no file and returns false, with
    // the reason in error.
    bool saveMesh(const QString& path, const MeshFileOptions& options, QString* error = nullptr);

private:
    void propertyChanged(Property property);
    // Whether the property's value shows in the frame given the others (no light without lighting).
    bool showsInFrame(Property property) const;
    void geometryFailed(const GeometryOutcome& outcome, bool repeated);
    void redraw();
    // A log line's start: the face's type name, then words.
    QString prefix(const char* words) const;

    Hooks m_hooks;
    PropertyFace m_face;
    ViewGeometry m_geometry;
    std::uint64_t m_content = 1;
    bool m_pictureStale = true;
    std::shared_ptr<const gl::OwnedPicture> m_picture;
    std::uint64_t m_pictureVersion = 1;
    bool m_glLost = false;
    QString m_glProblem;
    QString m_glShown;
    QString m_sizeProblem; // why the last frame could not be drawn at its size
    QSize m_loggedSize;    // the last too-large size logged
    QMetaObject::Connection m_fontsAdded;
};

} // namespace morvex
