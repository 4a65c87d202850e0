/*
 * Captures Qt log messages of the "morvex.geometry" category while an instance lives. The
 * constructor installs a handler that appends matching messages to a static, mutex-guarded list,
 * `taken()` drains that list, and the destructor reinstalls the previous handler. All state is
 * static, so only one instance should exist at a time. Messages of other categories are dropped,
 * not passed on.
 */
#pragma once

// Messages of the geometry category, captured while a test runs.

#include <QtGlobal>
#include <QString>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace morvex::test {

class GeometryMessages {
public:
    GeometryMessages() { s_previous = qInstallMessageHandler(&GeometryMessages::handle); }
    ~GeometryMessages() { qInstallMessageHandler(s_previous); }
    GeometryMessages(const GeometryMessages&) = delete;
    GeometryMessages& operator=(const GeometryMessages&) = delete;

    // The messages since the last call.
    static std::vector<std::string> taken()
    {
        const std::lock_guard lock(s_mutex);
        // Returns the stored messages and leaves the list empty, both under one lock.
        return std::exchange(s_messages, {});
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        // The null check comes first because building a `std::string` from a null `category` is
        // undefined behaviour.
        if (context.category && std::string(context.category) == "morvex.geometry") {
            const std::lock_guard lock(s_mutex);
            s_messages.push_back(message.toStdString());
        }
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_messages;
};

}  // namespace morvex::test
