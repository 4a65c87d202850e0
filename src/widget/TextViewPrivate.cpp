#include "widget/TextViewPrivate.h"

#include "geometry/GeometryError.h"
#include "geometry/layout/FontResolver.h"
#include "model/SavedState.h"
#include "viewcore/QtValues.h"
#include "viewcore/ViewText.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <string>
#include <string_view>

// All three faces (Qt setters, dispatch writes, the saved-state record) write the one
// property set; its listener marks what must be redrawn and which NOTIFY signals are due,
// and the signals go out once the write is complete, one per Qt property however many of its
// rows changed.

namespace morvex {

TextViewPrivate::TextViewPrivate(TextView& view) : q(view)
{
    m_properties.setChangeListener([this](Property p) { propertyChanged(p); });
}

TextViewPrivate::~TextViewPrivate()
{
    // The render thread lets the view's renderer go; a frame under way is dropped, and no notice
    // reaches the receiver once the channel is closed.
    if (m_channel)
        m_channel->close();
    setDrawing(false);
    // A build under way is cancelled and left to end on its own (m_geometry's destructor).
}

void TextViewPrivate::setProperty(DispId id, const Variant& value)
{
    WriteScope scope(*this);
    m_properties.setProperty(id, value);
}

void TextViewPrivate::set(Property property, const Variant& value)
{
    WriteScope scope(*this);
    m_properties.set(property, value);
}

void TextViewPrivate::restore(std::span<const std::uint8_t> stream)
{
    WriteScope scope(*this);
    m_properties.restore(readSavedStateStream(stream));
}

void TextViewPrivate::writeVector(const char* qtName, Property x, const QVector3D& v)
{
    write(qtName, [&] {
        const auto row = [&](int i) { return static_cast<Property>(static_cast<std::size_t>(x) + i); };
        std::vector<std::pair<Property, Variant>> values;
        for (int i = 0; i < 3; ++i)
            values.emplace_back(row(i), componentValue(v[i], m_properties.number(row(i))));
        return values;
    });
}

QVector3D TextViewPrivate::vector(Property x) const
{
    const auto component = [&](int i) {
        return static_cast<float>(m_properties.number(static_cast<Property>(static_cast<std::size_t>(x) + i)));
    };
    return {component(0), component(1), component(2)};
}

bool TextViewPrivate::showsInFrame(Property property) const
{
    switch (property) {
    case Property::BackColor:
    case Property::Picture: return !m_properties.flag(Property::Transparent);
    case Property::LightX:
    case Property::LightY:
    case Property::LightZ:
    case Property::Specular: return m_properties.flag(Property::Lighting);
    default: return true;
    }
}

QString TextViewPrivate::qtText() const
{
    return m_qtTextCurrent ? m_qtText : QString::fromStdU16String(m_properties.text());
}

void TextViewPrivate::setQtText(const QString& text)
{
    m_qtText = text;
    m_takingQtText = true;
    write("text", Property::Text, Variant::string(text.toStdU16String()));
    m_takingQtText = false;
    if (!m_qtTextCurrent)
        m_qtText = QString(); // refused, or the text set another way is the same
}

void TextViewPrivate::propertyChanged(Property property)
{
    m_unannounced.set(static_cast<std::size_t>(property));
    if (property == Property::Text)
        m_qtTextCurrent = m_takingQtText;
    if (property == Property::Picture)
        m_pictureStale = true;
    if (property == Property::Transparent)
        q.setAttribute(Qt::WA_OpaquePaintEvent, !m_properties.flag(Property::Transparent));
    if (propertyInfo(property).effect == Effect::Geometry) {
        // The frame goes stale once the new geometry is there: until a background build
        // finishes, the frame drawn last still shows what is drawn.
        m_geometry.invalidate();
        scheduleFrame();
        return;
    }
    if (!showsInFrame(property))
        return; // kept for when it shows: the light once lighting is on, the picture once opaque
    frameChanged();
}

void TextViewPrivate::noteStandInFace()
{
    const QString family = QString::fromStdU16String(m_properties.font().name);
    if (family == m_standInFamily)
        return;
    try {
        const ResolvedFont font = resolveFont(viewTextShape(m_properties).font);
        if (!font.isFallback)
            return;
        m_standInFamily = family;
        qCWarning(lcMorvexView).noquote() << QStringLiteral("TextView: the font family \"%1\" is not installed; "
                                                           "\"%2\" stands in for it")
                                                 .arg(family, font.faceName);
    } catch (const GeometryError&) {
        // No font at all: the view says so when it draws.
    }
}

void TextViewPrivate::announce()
{
    // Taken first: a slot connected to a signal may write again, and announces its own write.
    const std::bitset<kPropertyCount> changed = std::exchange(m_unannounced, {});
    const QMetaObject* meta = q.metaObject();
    std::string_view previous;
    for (const PropertyInfo& row : propertyTable()) {
        if (!changed.test(static_cast<std::size_t>(row.property)) || row.qtName == previous)
            continue;
        previous = row.qtName; // the rows of a vector follow each other: one signal for all three
        const QMetaProperty qtProperty = meta->property(meta->indexOfProperty(std::string(row.qtName).c_str()));
        const QMetaMethod signal = qtProperty.notifySignal();
        const QVariant value = qtProperty.read(&q);
        signal.invoke(&q, Qt::DirectConnection, QGenericArgument(signal.parameterTypeName(0).constData(),
                                                                 value.constData()));
    }
}

TextViewControl& viewControl(TextView& view)
{
    return TextViewPrivate::of(view);
}

const TextViewControl& viewControl(const TextView& view)
{
    return TextViewPrivate::of(view);
}

} // namespace morvex
