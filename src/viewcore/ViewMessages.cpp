/*
 * Builds the English messages a view shows when it cannot draw, and draws one of them as a framed,
 * centred note inside a painter's rectangle.
 */
#include "viewcore/ViewMessages.h"

#include <QPainter>
#include <QPen>

namespace morvex {

QString noOpenGLMessage()
{
    return QStringLiteral("3D text needs OpenGL 3.3, which is not available here.");
}

QString noFontMessage()
{
    return QStringLiteral("No font could be loaded, so the text cannot be drawn.");
}

QString cannotBuildMessage(const QString& why)
{
    return QStringLiteral("Cannot draw the text: ") + why;
}

QString tooLargeMessage(int width, int height, const QString& why)
{
    // With 5000, 4000 and why, this gives the size line, a line break, then why.
    return QStringLiteral("Too large to draw: %1 x %2 pixels.\n%3").arg(width).arg(height).arg(why);
}

void drawViewMessage(QPainter& painter, const QRect& area, const QColor& color, const QString& message,
                     const std::optional<QColor>& background)
{
    if (background)
        painter.fillRect(area, *background);
    painter.setPen(QPen(color, 1, Qt::DashLine));
    // Shrunk by one pixel so that the one-pixel pen stays inside area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, message);
}

} // namespace morvex
