#pragma once

// The property set behind a QML type, as its Qt face sees it: a write converts the QML value,
// has the property set check it against the view's property table, and on refusal logs a
// warning naming the type, the property and the value and changes nothing; an accepted write
// announces each QML property that changed once (its NOTIFY signal, found by name), after the
// whole write. Both TextGeometry and TextView3D are built on it, so they refuse what the
// widget refuses.

#include "model/Errors.h"
#include "model/Property.h"
#include "model/TextViewProperties.h"
#include "quick/QuickLogging.h"

#include <QDebug>
#include <QObject>
#include <QVector3D>

#include <bitset>
#include <functional>
#include <initializer_list>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

namespace morvex::quick {

class PropertyFace {
public:
    // A table property shown under another QML name (QQuickItem has its own rotation and scale).
    struct Rename {
        std::string_view tableName;
        const char* qmlName;
    };
    using Values = std::vector<std::pair<Property, Variant>>;

    // owner's NOTIFY signals are emitted for the table properties it has (by QML name);
    // changed hears of every table property that changed, before the signals go out.
    PropertyFace(QObject& owner, const char* typeName, std::function<void(Property)> changed,
                 std::initializer_list<Rename> renames = {});

    const TextViewProperties& properties() const { return m_properties; }

    // Writes the values makeValues gives; makeValues may refuse the QML value by throwing
    // ComponentError. Returns whether the write was accepted.
    template <typename MakeValues>
    bool write(const char* qmlName, MakeValues makeValues);
    bool write(const char* qmlName, Property property, Variant value)
    {
        return write(qmlName, [&] {
            Values values; // not a braced list, which would copy the value
            values.emplace_back(property, std::move(value));
            return values;
        });
    }
    bool writeVector(const char* qmlName, Property x, const QVector3D& v);
    QVector3D vector(Property x) const;

private:
    void announce();

    QObject& m_owner;
    const char* m_typeName;
    std::function<void(Property)> m_changed;
    std::vector<Rename> m_renames;
    TextViewProperties m_properties;
    std::bitset<kPropertyCount> m_unannounced;
};

template <typename MakeValues>
bool PropertyFace::write(const char* qmlName, MakeValues makeValues)
{
    try {
        Values values = makeValues();
        m_properties.set(std::move(values));
    } catch (const ComponentError& e) {
        qCWarning(lcMorvexQuick).nospace().noquote()
            << m_typeName << ": " << qmlName << " not changed: " << QString::fromStdString(e.what());
        return false;
    } catch (const std::bad_alloc&) {
        qCWarning(lcMorvexQuick).nospace() << m_typeName << ": " << qmlName << " not changed: out of memory";
        return false;
    }
    announce();
    return true;
}

} // namespace morvex::quick
