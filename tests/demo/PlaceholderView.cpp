/*
 * Paints the text-view property set with QPainter: an optional back-colour fill, then the text
 * centred, turned by AngleZ, squeezed by the cosines of the Y and X angles, and sized by depth.
 * Each property change schedules a repaint.
 */
#include "PlaceholderView.h"

#include "widget/WidgetStacking.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace morvex {
namespace {

QColor fromBgr(std::uint32_t bgr)
{
    // Colours are packed with red in the low byte, then green, then blue.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

PlaceholderView::PlaceholderView(QWidget* parent) : QWidget(parent)
{
    // Any property change schedules a repaint.
    m_properties.setChangeListener([this](Property) { update(); });
}

HostedView PlaceholderView::create(QWidget& parent)
{
    auto* view = new PlaceholderView(&parent);
    return {view, view, widgetRestacker(*view)};
}

void PlaceholderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_properties.flag(Property::Transparent))
        painter.fillRect(rect(), fromBgr(m_properties.color(Property::BackColor)));

    // Depth is capped at -0.5, so the divisor stays positive: PositionZ -4 gives 200 / 4 = 50 px,
    // and the size never drops below 4.
    const double depth = std::min(m_properties.number(Property::PositionZ), -0.5);
    const auto radians = [this](Property p) { return m_properties.number(p) * std::numbers::pi / 180.0; };
    QFont font(QString::fromStdU16String(m_properties.font().name));
    font.setBold(true);
    font.setPixelSize(std::max(4, static_cast<int>(std::lround(200.0 / -depth))));
    painter.setFont(font);
    painter.setPen(fromBgr(m_properties.color(Property::ForeColor)));
    painter.translate(rect().center());
    painter.rotate(m_properties.number(Property::AngleZ));
    // cos of the Y angle squeezes width and cos of the X angle squeezes height; 90 degrees
    // flattens the text to nothing.
    painter.scale(std::cos(radians(Property::AngleY)), std::cos(radians(Property::AngleX)));
    QString text = QString::fromStdU16String(m_properties.text());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A box twice the widget's size, centred on the translated origin, so the turned text is never
    // cut off.
    const QRect box(-width(), -height(), 2 * width(), 2 * height());
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace morvex
