#pragma once

// What lies behind morvex::TextView: the property set that every face of the view writes, the
// geometry built from it and the frames drawn of it. Its jobs each have a file:
//   TextViewPrivate.cpp   writes (a Qt setter, a dispatch write, the saved-state record) and
//                         the NOTIFY signals they owe
//   ViewBuilds.cpp        the text's geometry: built at once or in the background
//   ViewFrames.cpp        frames of the part that shows (drawn on the render thread), painting,
//                         picking
//   ViewMessages.cpp      what the view says in its rectangle when it cannot draw

#include <morvex/TextView.h>

#include "geometry/PlacementTree.h"
#include "geometry/TextGeometry.h"
#include "geometry/layout/TextShape.h"
#include "gl/FrameChannel.h"
#include "gl/FrameNotice.h"
#include "gl/RenderThread.h"
#include "model/Errors.h"
#include "model/Property.h"
#include "model/TextViewProperties.h"
#include "scene/FrameSettings.h"
#include "scene/InstanceBatches.h"
#include "viewcore/GeometryBuild.h"
#include "viewcore/ViewGeometry.h"
#include "widget/TextViewControl.h"
#include "widget/ViewLogging.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QVector3D>

#include <bitset>
#include <deque>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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
    Variant getProperty(DispId id) override { return m_properties.getProperty(id); }
    void setProperty(DispId id, const Variant& value) override;
    void set(Property property, const Variant& value) override;
    const TextViewProperties& properties() const override { return m_properties; }
    void restore(std::span<const std::uint8_t> stream) override;
    QRect frameRect() const override { return m_frameRect; }

    // The Qt face: a refused value is logged and changes nothing (false). makeValues builds
    // the values from the Qt value and may itself refuse it by throwing.
    template <typename MakeValues>
    bool write(const char* qtName, MakeValues makeValues);
    // Logs, once per family, which face stands in when the font's family is not installed.
    void noteStandInFace();
    void write(const char* qtName, Property property, Variant value)
    {
        write(qtName, [&] {
            std::vector<std::pair<Property, Variant>> values; // not a braced list, which would copy the value
            values.emplace_back(property, std::move(value));
            return values;
        });
    }
    void writeVector(const char* qtName, Property x, const QVector3D& v);
    QVector3D vector(Property x) const;
    // The text as a QString: while it is what setText was given, that string itself (shared), so
    // that a long text is not converted again for its signal and its build.
    QString qtText() const;
    void setQtText(const QString& text);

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
    void frameChanged();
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
    FrameSettings frameSettings() const;
    int characterAt(const QPoint& pos);
    // The geometry of the current properties, waiting for a build under way; null when there
    // is none to show (the build failed or drew nothing).
    const TextGeometry* currentGeometry();
    // `picture`: the paint goes elsewhere than the window (QWidget::grab(), render()), and so
    // shows the frame of the properties as they are now, waiting for it.
    void paint(QPainter& painter, const QRect& exposed, bool picture);
    void paintMessage(QPainter& painter, const QString& message, bool fill);
    void sizeChanged() { ++m_content; }

    // The text's geometry (ViewBuilds.cpp). Brings the geometry up to date, or starts a
    // background build for it.
    void updateGeometry(bool waitForText);
    void geometryBuilt();
    void geometryFailed(const GeometryOutcome& outcome, bool repeated);
    void fontsChanged();

    std::shared_ptr<gl::RenderThread> m_renderThread;
    std::shared_ptr<gl::FrameChannel> m_channel; // null until opened, and once OpenGL failed
    // Where finished frames are announced, and where the frame of a change is scheduled.
    std::unique_ptr<gl::FrameNotice> m_frameReceiver = std::make_unique<gl::FrameNotice>([this] { adoptNewest(); });
    bool m_glTried = false;
    QString m_glProblem;
    // Counts changes of what the frame shows: a frame drawn at one count is current while it stays.
    std::uint64_t m_content = 1;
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
    std::shared_ptr<const gl::OwnedPicture> m_picture;
    std::uint64_t m_pictureVersion = 1;
    // The geometry drawn, its builds and why it failed.
    ViewGeometry m_geometry{[this] { geometryBuilt(); },
                            [this](const GeometryOutcome& o, bool repeated) { geometryFailed(o, repeated); }};
    QString m_standInFamily;                // the missing family whose stand-in was logged last
    QString m_sizeProblem;                  // why the last frame could not be drawn at its size
    QSize m_loggedSize;                     // the last too-large size logged

private:
    // Open while a write is under way; the outermost one to close announces the changes.
    class WriteScope {
    public:
        explicit WriteScope(TextViewPrivate& d) : m_d(d) { ++m_d.m_writeDepth; }
        ~WriteScope()
        {
            if (--m_d.m_writeDepth == 0)
                m_d.announce();
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        TextViewPrivate& m_d;
    };

    void propertyChanged(Property property);
    // Whether the property's value shows in the frame given the others (no light without lighting).
    bool showsInFrame(Property property) const;
    void announce();

    TextView& q;
    TextViewProperties m_properties;
    std::bitset<kPropertyCount> m_unannounced;
    int m_writeDepth = 0;
    bool m_pictureStale = true;
    QString m_qtText;             // the text setText was given last
    bool m_qtTextCurrent = false; // while it is the text
    bool m_takingQtText = false;  // setText's write is under way
};

template <typename MakeValues>
bool TextViewPrivate::write(const char* qtName, MakeValues makeValues)
{
    try {
        std::vector<std::pair<Property, Variant>> values = makeValues();
        WriteScope scope(*this);
        m_properties.set(std::move(values));
        return true;
    } catch (const ComponentError& e) {
        qCWarning(lcMorvexView).nospace().noquote()
            << "TextView: " << qtName << " not changed: " << QString::fromStdString(e.what());
    } catch (const std::bad_alloc&) {
        qCWarning(lcMorvexView).nospace() << "TextView: " << qtName << " not changed: out of memory";
    }
    return false;
}

} // namespace morvex
