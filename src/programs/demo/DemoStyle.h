#pragma once

#include <QFont>
#include <QProxyStyle>

namespace morvex {

// The look of the demo window's controls, fixed so that it does not depend on the desktop:
// Fusion, with a 13-pixel check box indicator so a box fits the design's 13-pixel rows, and
// a small pixel-sized font so every caption fits its control.
class DemoStyle final : public QProxyStyle {
public:
    DemoStyle();

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

    static constexpr int kIndicatorSize = 13;
    static constexpr int kLabelSpacing = 4;

    // The font of every control on the window.
    static QFont controlFont();
};

} // namespace morvex
