#include "text/TextSolidData.h"

#include "geometry/GeometryError.h"
#include "geometry/TextGeometryBuilder.h"
#include "geometry/layout/FontResolver.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>

#include <atomic>

namespace morvex {
namespace {

std::shared_ptr<TextSolid::Data> build(const TextDescription& description, const std::atomic<bool>* cancel)
{
    auto data = std::make_shared<TextSolid::Data>();
    data->description = description;
    data->shape = shapeForDescription(description);
    data->geometry = std::make_shared<const TextGeometry>(buildTextGeometry(data->shape, cancel));
    data->faceName = resolveFont(data->shape.font).faceName;
    return data;
}

// Raises `flag` when `future` is cancelled. The watcher lives on the application's thread,
// whose event loop delivers the cancellation; it goes when the build ends, or with the
// application.
void forwardCancel(const QFuture<TextSolid>& future, const std::shared_ptr<std::atomic<bool>>& flag)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto* watcher = new QFutureWatcher<TextSolid>();
    watcher->moveToThread(app->thread());
    watcher->setParent(app);
    QObject::connect(watcher, &QFutureWatcherBase::canceled, watcher, [flag] { flag->store(true); },
                     Qt::DirectConnection);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, &QObject::deleteLater);
    watcher->setFuture(future);
}

} // namespace

TextSolid buildText(const TextDescription& description)
{
    return asTextError([&] { return TextSolidAccess::make(build(description, nullptr)); });
}

QFuture<TextSolid> buildTextAsync(const TextDescription& description)
{
    auto promise = std::make_shared<QPromise<TextSolid>>();
    QFuture<TextSolid> future = promise->future();
    promise->start();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    forwardCancel(future, cancel);
    QThreadPool::globalInstance()->start([promise, cancel, description] {
        try {
            if (!promise->isCanceled()) {
                TextSolid solid = asTextError([&] { return TextSolidAccess::make(build(description, cancel.get())); });
                if (!promise->isCanceled())
                    promise->addResult(std::move(solid));
            }
        } catch (const BuildCancelledError&) {
            // cancelled: the future holds no result
        } catch (const TextError&) {
            if (!promise->isCanceled())
                promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

} // namespace morvex
