#pragma once

#include "programs/demo/HostedView.h"
#include "model/TextViewProperties.h"

#include <QWidget>

#include <cstdint>
#include <span>

namespace morvex {

// A flat test stand-in for the 3D text view: the same property set, drawn with QPainter (the
// text turned about Z, squeezed by the X and Y angles, sized by the depth). It needs no
// OpenGL, so windows using it run on Qt's offscreen platform.
class PlaceholderView final : public QWidget, public Dispatch {
public:
    explicit PlaceholderView(QWidget* parent = nullptr);

    Variant getProperty(DispId id) override { return m_properties.getProperty(id); }
    void setProperty(DispId id, const Variant& value) override { m_properties.setProperty(id, value); }

    TextViewProperties& properties() { return m_properties; }
    // Takes the saved state behind its 32-bit length; all values or none.
    void restore(std::span<const std::uint8_t> stream) { m_properties.restore(readSavedStateStream(stream)); }

    static HostedView create(QWidget& parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextViewProperties m_properties;
};

} // namespace morvex
