#pragma once

// What a view says in its rectangle when it cannot draw the text, whichever face shows it, and
// how the widget says it.

#include <QColor>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;

namespace morvex {

// Drawn instead of the text: the renderer could not be made.
QString noOpenGLMessage();
// Drawn over the frame: no installed font could be loaded.
QString noFontMessage();
// Drawn over the frame: the text's geometry could not be built, and why.
QString cannotBuildMessage(const QString& why);
// Drawn instead of the text: a frame of width x height device pixels is more than OpenGL takes.
QString tooLargeMessage(int width, int height, const QString& why);

// Fills `area` with `background` when there is one, then frames it with a dashed line in `color`
// and writes `message` centred inside, wrapped at words.
void drawViewMessage(QPainter& painter, const QRect& area, const QColor& color, const QString& message,
                     const std::optional<QColor>& background);

} // namespace morvex
