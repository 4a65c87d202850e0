#pragma once

// Pixel helpers for the view's tests: which pixels the letters cover, their bounds and
// colours, and saving frames to look at (set MORVEX_SAVE_FRAMES to a folder).

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace morvex::test {

// Pixels that differ from the background colour (opaque frames) or are not fully clear
// (transparent frames).
struct Coverage {
    int count = 0;
    QRect bounds;
    std::vector<QRgb> colors; // of the covered pixels
};

inline Coverage coverage(const QImage& frame, std::optional<QRgb> background)
{
    const QImage image = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Coverage c;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const bool covered =
                background ? (row[x] | 0xFF000000u) != (*background | 0xFF000000u) : qAlpha(row[x]) > 0;
            if (!covered)
                continue;
            ++c.count;
            c.colors.push_back(row[x]);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (c.count > 0)
        c.bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    return c;
}

// Pixels whose colour differs by more than `tolerance` in some channel; every pixel of both when
// the sizes differ.
inline int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return a.width() * a.height() + b.width() * b.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance)
                ++count;
        }
    return count;
}

inline void saveFrame(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("MORVEX_SAVE_FRAMES");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace morvex::test
