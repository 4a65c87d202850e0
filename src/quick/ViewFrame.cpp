/*
 * Derives what a frame needs from a property set. textShape copies the text, font style and
 * geometry parameters, and textDescription and sceneState re-express the same set for the public
 * library and the scene layer. buildGeometry runs the builder on the calling thread and turns each
 * exception into a field of BuiltGeometry. BackgroundBuild::start runs the same build on Qt's
 * global thread pool and queues the outcome to the application thread; each hop checks the shared
 * cancel flag.
 */
#include "quick/ViewFrame.h"

#include "base/ThreadHandOff.h"
#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <new>

namespace morvex::quick {

// The font's size is not part of the shape. sceneState carries it as pointSize, and modelMatrix
// uses that to scale em units into the world.
TextShape textShape(const TextViewProperties& properties)
{
    const FontObject& font = properties.font();
    TextShape shape;
    shape.text = QString::fromStdU16String(properties.text());
    shape.font.family = QString::fromStdU16String(font.name);
    shape.font.weight = font.weight;
    shape.font.italic = font.italic;
    shape.font.underline = font.underline;
    shape.font.strikethrough = font.strikethrough;
    shape.extrusion = properties.number(Property::Extrusion);
    // The integer is cast straight to TextAlignment. textDescription below maps only Left and
    // Right explicitly and centres anything else.
    shape.alignment = static_cast<TextAlignment>(properties.integer(Property::Alignment));
    shape.quality = properties.integer(Property::Quality);
    shape.lineSpacing = properties.number(Property::LineSpacing);
    shape.letterSpacing = properties.number(Property::LetterSpacing);
    shape.wrapWidth = properties.number(Property::WrapWidth);
    shape.profile.bevelSize = properties.number(Property::BevelSize);
    shape.profile.bevelDepth = properties.number(Property::BevelDepth);
    shape.profile.bevelSegments = properties.integer(Property::BevelSegments);
    shape.profile.smoothAngleDegrees = properties.number(Property::SmoothAngle);
    return shape;
}

TextDescription textDescription(const TextViewProperties& properties)
{
    const TextShape shape = textShape(properties);
    TextDescription d;
    d.text = shape.text;
    QFont font(shape.font.family);
    // A weight of 0 means the normal weight, 400, as it does in QuickValues.
    font.setWeight(static_cast<QFont::Weight>(shape.font.weight == 0 ? 400 : shape.font.weight));
    font.setItalic(shape.font.italic);
    font.setUnderline(shape.font.underline);
    font.setStrikeOut(shape.font.strikethrough);
    d.font = font;
    d.depth = shape.extrusion;
    d.bevelSize = shape.profile.bevelSize;
    d.bevelDepth = shape.profile.bevelDepth;
    d.bevelSegments = shape.profile.bevelSegments;
    d.quality = shape.quality;
    d.alignment = shape.alignment == TextAlignment::Left    ? Qt::AlignLeft
                  : shape.alignment == TextAlignment::Right ? Qt::AlignRight
                                                            : Qt::AlignHCenter;
    d.lineSpacing = shape.lineSpacing;
    d.letterSpacing = shape.letterSpacing;
    d.wrapWidth = shape.wrapWidth;
    d.smoothAngle = shape.profile.smoothAngleDegrees;
    return d;
}

SceneState sceneState(const TextViewProperties& properties)
{
    using enum Property;
    // Position, scale and light are narrowed to float for QVector3D. The angles and specular stay
    // double.
    auto f = [&](Property p) { return static_cast<float>(properties.number(p)); };
    SceneState s;
    s.position = QVector3D(f(PositionX), f(PositionY), f(PositionZ));
    s.angleX = properties.number(AngleX);
    s.angleY = properties.number(AngleY);
    s.angleZ = properties.number(AngleZ);
    s.scale = QVector3D(f(ScaleX), f(ScaleY), f(ScaleZ));
    s.pointSize = properties.font().pointSize();
    s.lightPosition = QVector3D(f(LightX), f(LightY), f(LightZ));
    s.foreColor = properties.color(ForeColor);
    s.sideColor = properties.sideColor();
    s.backColor = properties.color(BackColor);
    s.specular = properties.number(Specular);
    s.lighting = properties.flag(Lighting);
    s.transparent = properties.flag(Transparent);
    // Always false here, so makeFrameSettings never sets drawPicture for these frames.
    s.hasPicture = false;
    s.fit = properties.flag(Fit);
    return s;
}

BuiltGeometry buildGeometry(const TextShape& shape, const BuildCancel& cancel)
{
    BuiltGeometry built;
    // geometry and batches stay null on every failure path. Cancellation sets only cancelled and
    // leaves problem empty. bad_alloc derives from std::exception, so it must be caught before it
    // to get its fixed message.
    try {
        auto geometry = std::make_shared<const TextGeometry>(buildTextGeometry(shape, cancel));
        auto batches = std::make_shared<InstanceBatches>();
        // Both are built before either is moved into built, so a throw here leaves the result's
        // pointers null.
        batches->assign(*geometry);
        built.geometry = std::move(geometry);
        built.batches = std::move(batches);
    } catch (const BuildCancelledError&) {
        built.cancelled = true;
    } catch (const std::bad_alloc&) {
        built.problem = QStringLiteral("out of memory");
    } catch (const std::exception& e) {
        built.problem = QString::fromUtf8(e.what());
    }
    return built;
}

std::shared_ptr<BackgroundBuild> BackgroundBuild::start(TextShape shape,
                                                        std::function<void(const BuiltGeometry&)> onFinished)
{
    // Only the token's address is used, as the key that each handOver and takeOver pair shares
    // across the two thread hops.
    static const char handOffToken = 0; // for the queues' hand-overs, either way
    auto build = std::make_shared<BackgroundBuild>();
    std::function<void()> job = [build, shape = std::move(shape), onFinished = std::move(onFinished)] {
        takeOver(&handOffToken);
        // Checked before building, so a cancel that arrives while the job waits in the pool skips
        // the build entirely.
        if (build->m_cancel)
            return;
        BuiltGeometry built = buildGeometry(shape, &build->m_cancel);
        // Checked again, because a cancel that arrives after the builder's last check would
        // otherwise still deliver the result.
        if (built.cancelled || build->m_cancel)
            return;
        // With no application object, the result is dropped and onFinished never runs.
        if (QCoreApplication* app = QCoreApplication::instance()) {
            std::function<void()> finished = [build, built = std::move(built), onFinished] {
                takeOver(&handOffToken);
                // The third check runs on the application thread, so a cancel made after the build
                // finished but before this queued call still suppresses onFinished.
                if (!build->m_cancel)
                    onFinished(built);
            };
            handOver(&handOffToken);
            QMetaObject::invokeMethod(app, std::move(finished), Qt::QueuedConnection);
        }
    };
    // handOver comes before start, matching the takeOver at the top of the job.
    handOver(&handOffToken);
    QThreadPool::globalInstance()->start(std::move(job));
    return build;
}

} // namespace morvex::quick
