/*
 * Holds the property set behind a QML type. The change listener marks each changed property and
 * tells the owner's callback; after a whole write, announce turns those marks into NOTIFY signals,
 * found by QML name.
 */
#include "quick/PropertyFace.h"

#include "viewcore/QtValues.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <string>

namespace morvex::quick {

PropertyFace::PropertyFace(QObject& owner, const char* typeName, std::function<void(Property)> changed,
                           std::initializer_list<Rename> renames)
    : m_owner(owner), m_typeName(typeName), m_changed(std::move(changed)), m_renames(renames)
{
    // The listener runs inside m_properties.set, so changes are only collected here and signalled
    // later by announce.
    m_properties.setChangeListener([this](Property p) {
        m_unannounced.set(static_cast<std::size_t>(p));
        if (m_changed)
            m_changed(p);
    });
}

bool PropertyFace::writeVector(const char* qmlName, Property x, const QVector3D& v)
{
    return write(qmlName, [&] {
        Values values;
        for (int i = 0; i < 3; ++i) {
            // A vector is held as three consecutive properties starting at x. Each component is
            // converted against its current value.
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
    // Taken first: a handler of a signal may write again, and announces its own write.
    const std::bitset<kPropertyCount> changed = std::exchange(m_unannounced, {});
    const QMetaObject* meta = m_owner.metaObject();
    std::string_view previous;
    for (const PropertyInfo& row : propertyTable()) {
        if (!changed.test(static_cast<std::size_t>(row.property)) || row.qtName == previous)
            continue;
        previous = row.qtName; // the rows of a vector follow each other: one signal for all three
        std::string name(row.qtName);
        // When several renames match the same name, the last one wins.
        for (const Rename& r : m_renames)
            if (r.tableName == row.qtName)
                name = r.qmlName;
        const int index = meta->indexOfProperty(name.c_str());
        if (index < 0)
            continue; // a property this type does not show
        const QMetaMethod signal = meta->property(index).notifySignal();
        // A direct invoke means the signal's handlers have run before announce moves on.
        if (signal.isValid())
            signal.invoke(&m_owner, Qt::DirectConnection);
    }
}

} // namespace morvex::quick
