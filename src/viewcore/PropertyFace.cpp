/*
 * Connects a QObject's Qt properties to a property store. Each setter converts a Qt value into
 * store values and passes them to write, and each getter converts back. The store's change
 * listener marks each changed property as unannounced and calls the owner's hook. announce then
 * emits each marked property's notify signal through Qt's meta-object system. The text is also
 * kept as the QString that was set, so while it is current, reading it back returns that exact
 * string.
 */
#include "viewcore/PropertyFace.h"

#include "geometry/layout/FontResolver.h"
#include "model/SavedState.h"
#include "viewcore/QtValues.h"
#include "viewcore/ViewText.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <exception>
#include <string>

namespace morvex {

PropertyFace::PropertyFace(QObject& owner, const char* typeName, Category category,
                           std::function<void(Property)> changed, std::initializer_list<Rename> renames)
    : m_owner(owner), m_typeName(typeName), m_category(category), m_changed(std::move(changed)), m_renames(renames)
{
    m_properties.setChangeListener([this](Property p) {
        m_unannounced.set(static_cast<std::size_t>(p));
        if (p == Property::Text)
            m_qtTextCurrent = m_takingQtText;
        if (m_changed)
            m_changed(p);
    });
}

void PropertyFace::setProperty(DispId id, const Variant& value)
{
    WriteScope scope(*this);
    m_properties.setProperty(id, value);
}

void PropertyFace::set(Property property, const Variant& value)
{
    WriteScope scope(*this);
    m_properties.set(property, value);
}

void PropertyFace::restore(std::span<const std::uint8_t> stream)
{
    WriteScope scope(*this);
    m_properties.restore(readSavedStateStream(stream));
}

QString PropertyFace::text() const
{
    // Prefers the QString kept by setText while it is current; otherwise converts the store's
    // UTF-16 text.
    return m_qtTextCurrent ? m_qtText : QString::fromStdU16String(m_properties.text());
}

bool PropertyFace::setText(const QString& text)
{
    m_qtText = text;
    // Raised around the write so the change listener can tell that this text change came from
    // here.
    m_takingQtText = true;
    const bool taken = write("text", Property::Text, Variant::string(text.toStdU16String()));
    m_takingQtText = false;
    if (!m_qtTextCurrent)
        m_qtText = QString(); // refused, or the text set another way is the same
    return taken;
}

QFont PropertyFace::font() const
{
    return qtFont(m_properties.font());
}

bool PropertyFace::setFont(const QFont& font)
{
    // The family before the write, used to tell whether this call changed it.
    const std::u16string family = m_properties.font().name;
    const bool taken = write("font", [&] {
        Values values;
        values.emplace_back(Property::Font, fontValue(font, m_properties.font()));
        return values;
    });
    // Only a family asked for here: a QML font.pointSize alone writes the default family again.
    if (taken && m_properties.font().name != family)
        noteStandInFace();
    return taken;
}

void PropertyFace::noteStandInFace()
{
    // Warns only once for a family; a family already warned of returns at once.
    const QString family = QString::fromStdU16String(m_properties.font().name);
    if (family == m_standInFamily)
        return;
    try {
        // Resolves the font the text would use; only a fallback face leads to a warning.
        const ResolvedFont font = resolveFont(viewTextShape(m_properties).font);
        if (!font.isFallback)
            return;
        m_standInFamily = family;
        qCWarning(m_category).noquote() << QStringLiteral("%1: the font family \"%2\" is not installed; "
                                                         "\"%3\" stands in for it")
                                               .arg(QLatin1String(m_typeName), family, font.faceName);
    } catch (const std::exception&) {
        // No font at all (or a text not built): the view says so when it draws.
    }
}

QColor PropertyFace::color(Property property) const
{
    return qtColor(m_properties.color(property));
}

bool PropertyFace::setColor(const char* qtName, Property property, const QColor& color)
{
    return write(qtName, [&] {
        Values values;
        values.emplace_back(property, colorValue(color));
        return values;
    });
}

QColor PropertyFace::sideColor() const
{
    // An unset side colour reads as an invalid QColor.
    const auto color = m_properties.optionalColor(Property::SideColor);
    return color ? qtColor(*color) : QColor();
}

bool PropertyFace::setSideColor(const QColor& color)
{
    return write("sideColor", [&] {
        Values values;
        values.emplace_back(Property::SideColor, optionalColorValue(color));
        return values;
    });
}

Qt::Alignment PropertyFace::alignment() const
{
    return qtAlignment(m_properties.integer(Property::Alignment));
}

bool PropertyFace::setAlignment(const Qt::Alignment alignment)
{
    return write("alignment", [&] {
        Values values;
        values.emplace_back(Property::Alignment, alignmentValue(alignment));
        return values;
    });
}

QImage PropertyFace::picture() const
{
    return qtImage(m_properties.picture());
}

bool PropertyFace::setPicture(const QImage& image)
{
    return write("backgroundImage", [&] {
        Values values;
        values.emplace_back(Property::Picture, pictureValue(image));
        return values;
    });
}

// Writes three consecutive properties starting at x, one for each component, passing each
// component together with its current stored value.
bool PropertyFace::setVector(const char* qtName, Property x, const QVector3D& v)
{
    return write(qtName, [&] {
        Values values;
        for (int i = 0; i < 3; ++i) {
            // The properties x + 1 and x + 2 are taken as the vector's next two rows.
            const auto row = static_cast<Property>(static_cast<std::size_t>(x) + static_cast<std::size_t>(i));
            values.emplace_back(row, componentValue(v[i], m_properties.number(row)));
        }
        return values;
    });
}

QVector3D PropertyFace::vector(Property x) const
{
    const auto component = [&](int i) {
        return static_cast<float>(
            m_properties.number(static_cast<Property>(static_cast<std::size_t>(x) + static_cast<std::size_t>(i))));
    };
    return {component(0), component(1), component(2)};
}

void PropertyFace::announce()
{
    // Taken first: a slot connected to a signal may write again, and announces its own write.
    const std::bitset<kPropertyCount> changed = std::exchange(m_unannounced, {});
    // Nothing changed, so no signal is sent.
    if (changed.none())
        return;
    const QMetaObject* meta = m_owner.metaObject();
    std::string_view previous;
    // Walks the property table in its own order, so signals go out in the table's order, not in
    // the order of the writes.
    for (const PropertyInfo& row : propertyTable()) {
        if (!changed.test(static_cast<std::size_t>(row.property)) || row.qtName == previous)
            continue;
        previous = row.qtName; // the rows of a vector follow each other: one signal for all three
        std::string name(row.qtName);
        // A rename swaps the table's name for the name this type uses; when several renames match,
        // the last one wins.
        for (const Rename& r : m_renames)
            if (r.tableName == row.qtName)
                name = r.qtName;
        const int index = meta->indexOfProperty(name.c_str());
        if (index < 0)
            continue; // a property this type does not show
        const QMetaProperty qtProperty = meta->property(index);
        const QMetaMethod signal = qtProperty.notifySignal();
        if (!signal.isValid())
            continue;
        // A signal without parameters is invoked as it is; otherwise the property's current value
        // is read and passed as the first argument, typed by the signal's parameter type name.
        if (signal.parameterCount() == 0) {
            // Invoked directly, so connected slots run before announce moves on.
            signal.invoke(&m_owner, Qt::DirectConnection);
            continue;
        }
        const QVariant value = qtProperty.read(&m_owner);
        signal.invoke(&m_owner, Qt::DirectConnection,
                      QGenericArgument(signal.parameterTypeName(0).constData(), value.constData()));
    }
}

} // namespace morvex
