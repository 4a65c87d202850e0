#pragma once

// The settings that every Qt text layout of one build shares: the faces, the letter spacing,
// the key prefix of the piece cache and the cancel flag.

#include "geometry/BuildCancel.h"
#include "geometry/GeometryError.h"
#include "geometry/layout/FontResolver.h"
#include "geometry/layout/TextLayouter.h"

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <atomic>

namespace morvex {

enum class Direction { Auto, LeftToRight, RightToLeft };

// Shared settings of one build.
struct LayoutContext {
    const LayoutFaces* faces = nullptr;
    QFont spacedFont;               // faces->font with the letter spacing, when set
    double letterSpacing = 0.0;     // em
    double emScale = 1.0 / kOutlinePixelSize;
    QString cacheKeyPrefix;
    BuildCancel cancel;

    void checkCancelled() const
    {
        if (cancel.requested())
            throw BuildCancelledError("layOutText: cancelled");
    }
};

// The font the build lays out with: its font with the letter spacing, or one that draws with
// its explicit face (whose letter spacing is added after the layout).
QFont fontOf(const LayoutContext& ctx);

// Gives `layout` the build's font (or face) or else `font`, the wrap mode and, unless Auto, the
// direction.
void setUpLayout(QTextLayout& layout, const LayoutContext& ctx, QTextOption::WrapMode wrap, Direction direction,
                 const QFont* font = nullptr);

}  // namespace morvex
