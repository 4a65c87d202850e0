#pragma once

// What a view hands the render thread for a frame, and what it gets back: plain data, owned
// by shared pointers, that the two threads read without locks once it is handed over.

#include "geometry/TextGeometry.h"
#include "scene/FrameSettings.h"
#include "scene/InstanceBatches.h"
#include "scene/PicturePixels.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace morvex::gl {

// A background picture's pixels, owned: PicturePixels views them.
struct OwnedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    PicturePixels view() const { return {width, height, pixels.empty() ? nullptr : pixels.data()}; }
};

// Samples per pixel for a view's antialiasing value: none is one sample.
inline int samplesPerPixel(int antialiasing)
{
    return antialiasing > 1 ? antialiasing : 1;
}

struct FrameRequest {
    FrameSettings settings;                         // of the whole frame
    QRect visibleRect;                              // the part to draw (device pixels); empty: none
    std::shared_ptr<const TextGeometry> geometry;   // never null
    std::shared_ptr<const InstanceBatches> batches; // geometry grouped for drawing, when made already
    std::uint64_t geometryVersion = 0;              // names geometry: the same version, the same placements
    std::shared_ptr<const OwnedPicture> picture;    // null: no picture
    std::uint64_t pictureVersion = 0;               // names picture likewise
    int samples = 4;                                // wanted per pixel: 1 for none
};

struct FinishedFrame {
    enum class Status {
        Drawn,    // image holds the part asked for (null when the part was empty)
        TooLarge, // OpenGL works, this size does not: problem says why, asked is the size
        NoOpenGL, // OpenGL cannot be used: problem says why; no frame will come again
    };
    std::uint64_t serial = 0; // of the request it answers; 0: none yet
    Status status = Status::Drawn;
    QImage image;
    QRect rect;    // where image goes, device pixels of the whole frame
    QRect changed; // what changed since the frame before, likewise (all of rect when unknown)
    QString problem;
    QSize asked;
};

} // namespace morvex::gl
