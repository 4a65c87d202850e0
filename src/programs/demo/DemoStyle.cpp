/*
 * Builds the demo's fixed control style on top of Fusion. It overrides only the check box
 * indicator size and label spacing, and supplies one pixel-sized control font.
 */
#include "programs/demo/DemoStyle.h"

#include <QStyleFactory>

namespace morvex {

DemoStyle::DemoStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int DemoStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight: return kIndicatorSize;
    case PM_CheckBoxLabelSpacing: return kLabelSpacing;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QFont DemoStyle::controlFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size keeps captions the same size whatever the screen's DPI.
    font.setPixelSize(10);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace morvex
