/*
 * Builds the data behind a TextSolid from a TextDescription, either at once or on the global
 * thread pool. build checks and converts the description into a shape, builds its geometry and a
 * picking tree over it, and records the face used. buildTextAsync reports through a shared
 * QPromise and leaves the future without a result when it is cancelled.
 */
#include "text/TextSolidData.h"

#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/assembly/ThreadTextCaches.h"

#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace morvex {
namespace {

std::shared_ptr<TextSolid::Data> build(const TextDescription& description, const BuildCancel& cancel)
{
    auto data = std::make_shared<TextSolid::Data>();
    data->description = description;
    // shapeForDescription throws TextError on any refused value, before any geometry is built.
    data->shape = shapeForDescription(description);
    data->geometry = std::make_shared<const TextGeometry>(buildTextGeometry(data->shape, cancel));
    data->picking = std::make_shared<const PlacementTree>(*data->geometry);
    // The face the build drew with, from the same per-thread cache.
    data->faceName = resolvedFont(data->shape.font).faceName;
    return data;
}

} // namespace

TextSolid buildText(const TextDescription& description)
{
    // The synchronous build gets a default-constructed BuildCancel.
    return asTextError([&] { return TextSolidAccess::make(build(description, {})); });
}

QFuture<TextSolid> buildTextAsync(const TextDescription& description)
{
    auto promise = std::make_shared<QPromise<TextSolid>>();
    QFuture<TextSolid> future = promise->future();
    promise->start();
    // The task holds a copy of the description and a share of the promise, so both outlive this
    // call.
    QThreadPool::globalInstance()->start([promise, description] {
        try {
            // The build asks at each of its checks whether the future was cancelled.
            const BuildCancel cancel([&promise] { return promise->isCanceled(); });
            if (!cancel.requested()) {
                TextSolid solid = asTextError([&] { return TextSolidAccess::make(build(description, cancel)); });
                // A build finished after cancellation is dropped rather than added.
                if (!promise->isCanceled())
                    promise->addResult(std::move(solid));
            }
        } catch (const BuildCancelledError&) {
            // cancelled: the future holds no result
        } catch (...) {
            if (!promise->isCanceled())
                promise->setException(std::current_exception());
        }
        // Reached on every path, cancelled, failed or done, so the future always ends finished.
        promise->finish();
    });
    return future;
}

} // namespace morvex
