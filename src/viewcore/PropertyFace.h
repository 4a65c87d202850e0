#pragma once

// The view's property set as a Qt face sees it: the widget, TextView3D and TextGeometry each
// hold one. Every write goes through it (a Qt setter, a dispatch write, the saved-state
// record): a Qt setter converts the Qt value, the property set checks it against the property
// table, and a refusal logs a warning naming the type, the property and the value and changes
// nothing; what changed is announced once the outermost write is complete, one NOTIFY signal
// per Qt property however many of its rows changed (found by name, so a type announces only
// the properties it shows). A property the face shows under another name (QQuickItem has its
// own rotation and scale) is renamed once, here.

#include "model/Dispatch.h"
#include "model/Errors.h"
#include "model/Property.h"
#include "model/TextViewProperties.h"

#include <QColor>
#include <QDebug>
#include <QFont>
#include <QImage>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QVector3D>

#include <bitset>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace morvex {

class PropertyFace {
public:
    // A table property shown under another Qt name.
    struct Rename {
        std::string_view tableName;
        const char* qtName;
    };
    using Values = std::vector<std::pair<Property, Variant>>;
    using Category = const QLoggingCategory& (*)();

    // owner's NOTIFY signals are emitted for the table properties it has (by Qt name), with the
    // new value when the signal takes one; changed hears of every table property that changed,
    // before the signals go out. Warnings go to category, as "<typeName>: <property> not changed".
    PropertyFace(QObject& owner, const char* typeName, Category category, std::function<void(Property)> changed,
                 std::initializer_list<Rename> renames = {});
    PropertyFace(const PropertyFace&) = delete;
    PropertyFace& operator=(const PropertyFace&) = delete;

    const TextViewProperties& properties() const { return m_properties; }
    const char* typeName() const { return m_typeName; }
    Category category() const { return m_category; }

    // Writes that throw the property set's typed errors (ComponentError, SavedStateError) and
    // change nothing when unfit; announced like a Qt setter's.
    Variant getProperty(DispId id) { return m_properties.getProperty(id); }
    void setProperty(DispId id, const Variant& value);
    void set(Property property, const Variant& value);
    // The record behind its 32-bit length: all values or none.
    void restore(std::span<const std::uint8_t> stream);

    // A Qt setter's write: the values makeValues gives; makeValues may refuse the Qt value by
    // throwing ComponentError. A refusal is logged; returns whether the write was taken.
    template <typename MakeValues>
    bool write(const char* qtName, MakeValues makeValues);
    bool write(const char* qtName, Property property, Variant value)
    {
        return write(qtName, [&] {
            Values values; // not a braced list, which would copy the value
            values.emplace_back(property, std::move(value));
            return values;
        });
    }

    // The Qt-typed properties, read and written the same way by every face.
    // The text as a QString: while it is what setText was given, that string itself (shared),
    // so that a long text is not converted again for its signal and its build.
    QString text() const;
    bool setText(const QString& text);
    QFont font() const;
    // A new family that is not installed also logs, once per family, which face stands in.
    bool setFont(const QFont& font);
    QColor color(Property property) const;
    bool setColor(const char* qtName, Property property, const QColor& color);
    // The colour of the sides: invalid while they take the foreground colour.
    QColor sideColor() const;
    bool setSideColor(const QColor& color);
    Qt::Alignment alignment() const;
    bool setAlignment(const Qt::Alignment alignment);
    QImage picture() const;
    bool setPicture(const QImage& image);
    double number(Property property) const { return m_properties.number(property); }
    int integer(Property property) const { return m_properties.integer(property); }
    bool flag(Property property) const { return m_properties.flag(property); }
    // x is the first of three rows in a row (x, y, z).
    QVector3D vector(Property x) const;
    bool setVector(const char* qtName, Property x, const QVector3D& v);

private:
    // Open while a write is under way; the outermost one to close announces the changes.
    class WriteScope {
    public:
        explicit WriteScope(PropertyFace& face) : m_face(face) { ++m_face.m_writeDepth; }
        ~WriteScope()
        {
            if (--m_face.m_writeDepth == 0)
                m_face.announce();
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        PropertyFace& m_face;
    };

    void announce();
    void noteStandInFace();

    QObject& m_owner;
    const char* m_typeName;
    Category m_category;
    std::function<void(Property)> m_changed;
    std::vector<Rename> m_renames;
    TextViewProperties m_properties;
    std::bitset<kPropertyCount> m_unannounced;
    int m_writeDepth = 0;
    QString m_qtText;             // the text setText was given last
    bool m_qtTextCurrent = false; // while it is the text
    bool m_takingQtText = false;  // setText's write is under way
    QString m_standInFamily;      // the missing family whose stand-in was logged last
};

template <typename MakeValues>
bool PropertyFace::write(const char* qtName, MakeValues makeValues)
{
    try {
        Values values = makeValues();
        WriteScope scope(*this);
        m_properties.set(std::move(values));
        return true;
    } catch (const ComponentError& e) {
        qCWarning(m_category).nospace().noquote()
            << m_typeName << ": " << qtName << " not changed: " << QString::fromStdString(e.what());
    } catch (const std::bad_alloc&) {
        qCWarning(m_category).nospace() << m_typeName << ": " << qtName << " not changed: out of memory";
    }
    return false;
}

} // namespace morvex
