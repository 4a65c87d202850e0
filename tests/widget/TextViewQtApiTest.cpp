// The view's Qt face: every Q_PROPERTY announces each real change exactly once, whichever face
// made it (a Qt setter, QObject::setProperty, a dispatch write, a restored record), and
// refuses bad values with a warning and no change.

#include "model/FontObject.h"
#include "model/PictureObject.h"
#include "resources/record/SavedStateRecord.h"
#include "widget/TextViewControl.h"

#include <morvex/TextView.h>

#include <QLoggingCategory>
#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace morvex {
namespace {

// An unknown name gives index -1, and property(-1) yields an invalid QMetaProperty, which callers
// check with isValid().
QMetaProperty qtProperty(const QObject& object, const char* name)
{
    const QMetaObject* meta = object.metaObject();
    return meta->property(meta->indexOfProperty(name));
}

// Every property the view itself declares (not QWidget's), by name.
std::vector<QMetaProperty> viewProperties()
{
    std::vector<QMetaProperty> properties;
    const QMetaObject& meta = TextView::staticMetaObject;
    // Starting at propertyOffset() skips the properties inherited from QWidget and QObject.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i)
        properties.push_back(meta.property(i));
    return properties;
}

// Builds a font object as the dispatch face takes it. The size is in ten-thousandths of a point,
// so 90000 is 9 points, as 12 points is stored as 120000 further down.
Variant fontVariant(const char16_t* family, std::uint32_t tenThousandths)
{
    auto font = std::make_shared<FontObject>();
    font->name = family;
    font->weight = 400;
    font->sizeTenThousandths = tenThousandths;
    return Variant::object(font);
}

// One pixel differs from the fill, so the image is not a single flat colour.
QImage smallImage()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(qRgb(200, 30, 10));
    image.setPixel(1, 1, qRgb(1, 2, 3));
    return image;
}

QFont pointFont(const QString& family, double points)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setWeight(QFont::Normal);
    return font;
}

// Collects the warnings of the view's logging category while it lives.
class WarningLog {
public:
    // The comma operator clears the shared lines first, then installs the handler and keeps the
    // previous one for the destructor. Since the lines are static, each new log starts empty, and
    // only one should be alive at a time.
    WarningLog() { s_lines.clear(), m_previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Only warnings of the "morvex.view" category are kept. Every other message is dropped
        // here, not passed on to the previous handler.
        if (type == QtWarningMsg && QByteArray(context.category) == "morvex.view")
            s_lines << message;
    }
    // Static because a Qt message handler is a plain function pointer with no object to hold the
    // lines.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

struct PropertyRow {
    const char* qtName;
    QVariant value;          // differs from the default
    Property dispatchRow;    // a row of the property, written through the control face
    Variant dispatchValue;   // differs from the default and from value
};

// One row per Q_PROPERTY of the view; the first test checks that these names and the Qt properties
// are the same set.
std::vector<PropertyRow> propertyRows()
{
    return {
        {"text", QStringLiteral("Hello"), Property::Text, Variant::string(u"Bye")},
        {"font", pointFont(QStringLiteral("DejaVu Sans"), 12.0), Property::Font, fontVariant(u"DejaVu Serif", 90000)},
        {"extrusion", 0.5, Property::Extrusion, Variant::real(0.7)},
        {"foregroundColor", QColor(0, 128, 0), Property::ForeColor, Variant::uint32(0x0000FF)},
        {"backgroundColor", QColor(10, 20, 30), Property::BackColor, Variant::uint32(0x112233)},
        {"lightPosition", QVector3D(1, 2, 3), Property::LightZ, Variant::real(40.0)},
        {"position", QVector3D(0.5f, 0, -6), Property::PositionZ, Variant::real(-7.0)},
        {"scale", QVector3D(2, 1, 1), Property::ScaleY, Variant::real(3.0)},
        {"rotation", QVector3D(10, 20, 30), Property::AngleX, Variant::real(45.0)},
        {"lighting", false, Property::Lighting, Variant::boolean(true)},
        {"specular", 0.25, Property::Specular, Variant::real(0.75)},
        {"alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignLeft)), Property::Alignment, Variant::int16(2)},
        {"backgroundImage", smallImage(), Property::Picture, Variant::nothing()},
        {"quality", 8, Property::Quality, Variant::int32(3)},
        {"transparent", true, Property::Transparent, Variant::boolean(false)},
        {"bevelSize", 0.05, Property::BevelSize, Variant::real(0.1)},
        {"bevelDepth", 0.02, Property::BevelDepth, Variant::real(0.03)},
        {"bevelSegments", 4, Property::BevelSegments, Variant::int32(2)},
        {"smoothAngle", 60.0, Property::SmoothAngle, Variant::real(10.0)},
        {"sideColor", QColor(255, 0, 0), Property::SideColor, Variant::int32(-1)},
        {"lineSpacing", 1.5, Property::LineSpacing, Variant::real(2.0)},
        {"letterSpacing", 0.1, Property::LetterSpacing, Variant::real(0.2)},
        {"wrapWidth", 20.0, Property::WrapWidth, Variant::real(30.0)},
        {"fit", true, Property::Fit, Variant::boolean(false)},
        {"antialiasing", 8, Property::Antialiasing, Variant::int32(2)},
        {"monochrome", true, Property::Monochrome, Variant::boolean(false)},
        {"colorPalette", 3, Property::Palette, Variant::int32(1)},
    };
}

// Checks both directions. Each table row must name a writable, notifying Q_PROPERTY whose signal
// is called <name>Changed and whose first argument has the property's type, and the table's names
// must equal the view's own property names.
TEST(TextViewQtApi, TheTableAndTheQtPropertiesNameEachOther)
{
    std::set<std::string> tableNames;
    for (const PropertyInfo& row : propertyTable()) {
        tableNames.insert(std::string(row.qtName));
        // The temporary view dies at the end of the statement, but the QMetaProperty comes from
        // the class's static meta-object and stays usable.
        const QMetaProperty property = qtProperty(TextView(), std::string(row.qtName).c_str());
        ASSERT_TRUE(property.isValid()) << row.name;
        EXPECT_TRUE(property.isWritable() && property.hasNotifySignal()) << row.name;
        EXPECT_EQ(property.notifySignal().name(), QByteArray(property.name()) + "Changed") << row.name;
        EXPECT_EQ(property.notifySignal().parameterMetaType(0), property.metaType()) << row.name;
    }
    std::set<std::string> qtNames;
    for (const QMetaProperty& property : viewProperties())
        qtNames.insert(property.name());
    EXPECT_EQ(tableNames, qtNames);

    std::set<std::string> rowNames;
    for (const PropertyRow& row : propertyRows())
        rowNames.insert(row.qtName);
    EXPECT_EQ(rowNames, qtNames) << "each Qt property has a row below";
}

TEST(TextViewQtApi, EachRealChangeNotifiesOnceWhicheverFaceMadeIt)
{
    // Each row gets a fresh view, so every write starts from the defaults and the spy counts only
    // that row's signals.
    for (const PropertyRow& row : propertyRows()) {
        SCOPED_TRACE(row.qtName);
        TextView view;
        QSignalSpy spy(&view, qtProperty(view, row.qtName).notifySignal());
        ASSERT_TRUE(spy.isValid());

        // A Qt write of a value differing from the default must succeed, notify once and carry the
        // new value as the signal's argument.
        ASSERT_TRUE(view.setProperty(row.qtName, row.value));
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(view.property(row.qtName), row.value);
        EXPECT_EQ(spy.at(0).at(0), row.value);

        view.setProperty(row.qtName, row.value);
        // Neither the same value again nor the value a read returns may count as a change.
        view.setProperty(row.qtName, view.property(row.qtName)); // what a read gives, a write takes unchanged
        EXPECT_EQ(spy.count(), 1);

        TextViewControl& control = viewControl(view);
        // A dispatch write of a third value must give the second signal, whose argument equals
        // what a Qt read now returns.
        control.set(row.dispatchRow, row.dispatchValue);
        ASSERT_EQ(spy.count(), 2);
        EXPECT_NE(view.property(row.qtName), row.value);
        EXPECT_EQ(spy.at(1).at(0), view.property(row.qtName));
        // Writing the same value again by dispatch id, found through propertyInfo, must not
        // notify.
        control.setProperty(propertyInfo(row.dispatchRow).id, row.dispatchValue);
        EXPECT_EQ(spy.count(), 2);
    }
}

TEST(TextViewQtApi, RestoringARecordNotifiesOncePerChangedPropertyAfterAllValuesAreIn)
{
    TextView view;
    for (const PropertyRow& row : propertyRows())
        view.setProperty(row.qtName, row.value);
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    for (const QMetaProperty& property : viewProperties())
        spies[property.name()] = std::make_unique<QSignalSpy>(&view, property.notifySignal());
    // Announced only once the whole record is in: the last value is already there.
    int qualityWhenTextWasAnnounced = 0;
    // Records the quality seen when text is announced. Expecting 5, the record's quality, shows
    // text is announced only after the later values are in, not while the record is being read.
    QObject::connect(&view, &TextView::textChanged, [&] { qualityWhenTextWasAnnounced = view.quality(); });

    viewControl(view).restore(savedStateStream());

    for (const auto& [name, spy] : spies) {
        // A property counts as restored when a table row with its Qt name is marked as being in
        // the record.
        const bool inRecord = std::any_of(propertyTable().begin(), propertyTable().end(), [&](const PropertyInfo& r) {
            return r.qtName == name && r.inRecord();
        });
        EXPECT_EQ(spy->count(), inRecord ? 1 : 0) << name;
    }
    EXPECT_EQ(qualityWhenTextWasAnnounced, 5);
    EXPECT_EQ(view.text(), QStringLiteral("Morvex"));
    EXPECT_EQ(view.rotation(), QVector3D(0, 0, 0));
    // bevelSegments was set to 4 by its row and is not in the record, so it keeps that value.
    EXPECT_EQ(view.bevelSegments(), 4); // not in the record: kept
}

// Vectors are floats, the stored angles doubles: writing back what was read keeps 5.1 exact.
TEST(TextViewQtApi, WritingBackAReadVectorOrFontKeepsTheStoredValues)
{
    TextView view;
    TextViewControl& control = viewControl(view);
    control.set(Property::AngleY, Variant::real(5.1));
    QSignalSpy rotations(&view, &TextView::rotationChanged);
    QSignalSpy fonts(&view, &TextView::fontChanged);
    // The rotation reads back as floats, and 5.1 as a float is not the double 5.1. The write must
    // count as no change and leave the stored double exact.
    view.setRotation(view.rotation());
    view.setFont(view.font());
    EXPECT_EQ(rotations.count(), 0);
    EXPECT_EQ(fonts.count(), 0);
    EXPECT_EQ(control.properties().number(Property::AngleY), 5.1);
    // The stored default font keeps weight 700, even though writing back a QFont read from the
    // view goes through Qt's own weight scale.
    EXPECT_EQ(control.properties().font().weight, 700);

    QFont bigger = view.font();
    bigger.setPointSizeF(12.0);
    view.setFont(bigger);
    EXPECT_EQ(fonts.count(), 1);
    // 12 points is stored as 12 × 10000 = 120000, and the family of the default font, "Arial
    // Black", is kept.
    EXPECT_EQ(control.properties().font().sizeTenThousandths, 120000u);
    EXPECT_EQ(control.properties().font().name, u"Arial Black");
}

// A slot that writes again while a change is announced gets its own announcement.
TEST(TextViewQtApi, SlotsMayWriteWhileAChangeIsAnnounced)
{
    TextView view;
    // The slot sets the bevel to a tenth of the new extrusion, so 0.5 must give one bevel signal
    // carrying 0.05.
    QObject::connect(&view, &TextView::extrusionChanged, &view, [&](double e) { view.setBevelSize(e / 10); });
    QSignalSpy bevels(&view, &TextView::bevelSizeChanged);
    view.setExtrusion(0.5);
    ASSERT_EQ(bevels.count(), 1);
    EXPECT_EQ(bevels.at(0).at(0).toDouble(), 0.05);
}

TEST(TextViewQtApi, BadValuesWarnAndChangeNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QFont pixelFont(QStringLiteral("DejaVu Sans"));
    pixelFont.setPixelSize(20);
    struct BadRow {
        const char* name;
        const char* qtName;
        QVariant value;
        bool warns; // false: Qt cannot convert the value and never calls the setter
    };
    const BadRow rows[] = {
        {"extrusion too deep", "extrusion", 20.0, true},
        {"extrusion as a word", "extrusion", QStringLiteral("deep"), false},
        {"extrusion not a number", "extrusion", nan, true},
        {"quality zero", "quality", 0, true},
        {"quality as a list", "quality", QStringList{QStringLiteral("1")}, false},
        {"invalid foreground colour", "foregroundColor", QColor(), true},
        {"colour as a number", "backgroundColor", 12.5, false},
        {"angle not finite", "rotation", QVector3D(std::numeric_limits<float>::infinity(), 0, 0), true},
        {"rotation as text", "rotation", QStringLiteral("1,2,3"), false},
        {"justified lines", "alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignJustify)), true},
        {"no horizontal alignment", "alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignTop)), true},
        {"left and right", "alignment", QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignRight)), true},
        {"font in pixels", "font", pixelFont, true},
        {"font without family", "font", pointFont(QString(), 10), true},
        {"font of 20000 points", "font", pointFont(QStringLiteral("DejaVu Sans"), 20000), true},
        {"specular above one", "specular", 1.5, true},
        {"bevel above an em", "bevelSize", 1.5, true},
        {"seventeen bevel segments", "bevelSegments", 17, true},
        {"smooth angle above 180", "smoothAngle", 200.0, true},
        {"line spacing zero", "lineSpacing", 0.0, true},
        {"letter spacing far back", "letterSpacing", -2.0, true},
        {"negative wrap width", "wrapWidth", -5.0, true},
        {"three samples", "antialiasing", 3, true},
        {"sixteen samples", "antialiasing", 16, true},
        {"negative samples", "antialiasing", -4, true},
    };
    TextView view;
    std::map<std::string, QVariant> before;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    // Snapshots every property and spies on every notify signal before any bad write, so the
    // checks below can compare against the untouched view.
    for (const QMetaProperty& property : viewProperties()) {
        before[property.name()] = property.read(&view);
        spies.push_back(std::make_unique<QSignalSpy>(&view, property.notifySignal()));
    }
    for (const BadRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh log per row, since the constructor clears the shared lines.
        WarningLog log;
        // QObject::setProperty returns false when the QVariant cannot be converted to the
        // property's type, and then the setter never runs.
        const bool written = view.setProperty(row.qtName, row.value);
        if (row.warns) {
            // A refused value gives exactly one warning, and it must name the Qt property.
            ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
            EXPECT_TRUE(log.lines().front().contains(QLatin1String(row.qtName))) << log.lines().front().toStdString();
        } else {
            EXPECT_FALSE(written);
            EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
        }
        // After every row, each property must still read as in the snapshot.
        for (const QMetaProperty& property : viewProperties())
            EXPECT_EQ(property.read(&view), before[property.name()]) << property.name();
    }
    // Across all rows, no notify signal may have fired at all.
    for (const auto& spy : spies)
        EXPECT_EQ(spy->count(), 0) << spy->signal().toStdString();
}

TEST(TextViewQtApi, RefusalsNameTheFieldAndValue)
{
    TextView view;
    WarningLog log;
    view.setExtrusion(20.0);
    view.setFont(pointFont(QStringLiteral("DejaVu Sans"), 20000));
    ASSERT_EQ(log.lines().size(), 2);
    // The full form: "TextView: <property> not changed: ", then the refusal's reason, then the
    // value's type and value.
    EXPECT_EQ(log.lines()[0],
              QStringLiteral("TextView: extrusion not changed: invalid argument: Extrusion must be from 0.01 to 10, "
                             "got double 20"));
    // The font refusal names the field and gives the size it got in points.
    EXPECT_TRUE(log.lines()[1].contains(QStringLiteral("Font size"))) << log.lines()[1].toStdString();
    EXPECT_TRUE(log.lines()[1].contains(QStringLiteral("got size 20000 points"))) << log.lines()[1].toStdString();
}

// A family that is not installed is drawn in a stand-in face, which setFont names once per family.
TEST(TextViewQtApi, AMissingFamilyNamesItsStandInOnce)
{
    TextView view;
    WarningLog log;
    view.setFont(pointFont(QStringLiteral("No Such Family 4711"), 12));
    // The missing family gives one warning naming both the family and the face actually drawn, as
    // reported by faceName().
    ASSERT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("\"No Such Family 4711\" is not installed")))
        << log.lines()[0].toStdString();
    EXPECT_TRUE(log.lines()[0].contains(view.faceName())) << "names the face drawn";
    view.setFont(pointFont(QStringLiteral("No Such Family 4711"), 20)); // the same family again
    view.setFont(pointFont(QStringLiteral("DejaVu Sans"), 12));         // installed
    // The same family at another size and an installed family add no line, so the warning is once
    // per family.
    EXPECT_EQ(log.lines().size(), 1) << log.lines().join('\n').toStdString();
}

TEST(TextViewQtApi, SizeHintsFitTheDesignAndLeaveRoomToShrink)
{
    TextView view;
    // The size hint with default properties is 313 × 265, and the minimum size hint must be valid
    // and narrower, so layouts can shrink the view.
    EXPECT_EQ(view.sizeHint(), QSize(313, 265));
    EXPECT_TRUE(view.minimumSizeHint().isValid());
    EXPECT_LT(view.minimumSizeHint().width(), view.sizeHint().width());
    // Horizontally Expanding, so a layout gives the view any spare width.
    EXPECT_EQ(view.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
}

} // namespace
} // namespace morvex
