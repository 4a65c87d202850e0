/*
 * Gives a Qt text layout the build's font: a font passed in first, else the build's spaced font
 * when it has one, else its primary face, set as a raw font.
 */
#include "geometry/layout/LayoutContext.h"

namespace morvex {

QFont fontOf(const LayoutContext& ctx)
{
    return ctx.faces->font ? ctx.spacedFont : layoutFontOf(ctx.faces->primary);
}

void setUpLayout(QTextLayout& layout, const LayoutContext& ctx, QTextOption::WrapMode wrap, Direction direction,
                 const QFont* font)
{
    if (font)
        layout.setFont(*font);
    else if (ctx.faces->font)
        layout.setFont(ctx.spacedFont);
    else
        layout.setRawFont(ctx.faces->primary);
    QTextOption option;
    option.setWrapMode(wrap);
    // Absolute left: a right-to-left line starts at x = 0 too; the alignment is applied later.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    // Auto sets no direction, so the option keeps its default.
    if (direction != Direction::Auto)
        option.setTextDirection(direction == Direction::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    layout.setTextOption(option);
}

}  // namespace morvex
