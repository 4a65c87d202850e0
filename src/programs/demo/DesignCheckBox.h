#pragma once

#include <QCheckBox>

namespace morvex {

// A check box that takes clicks anywhere on its rectangle, as the window design gives it,
// and not only on the indicator and caption that styles make clickable. It looks and
// behaves as a QCheckBox otherwise (and adds nothing for the meta-object system, so it
// needs no Q_OBJECT and still names itself QCheckBox).
class DesignCheckBox final : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace morvex
