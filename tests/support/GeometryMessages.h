#pragma once

// The geometry layer's messages (category "morvex.geometry"), captured while an instance lives:
// what a test reads to check that a refusal or a fallback was said, and said once.

#include <QLoggingCategory>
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

    // The messages since the last call, oldest first.
    static std::vector<std::string> taken()
    {
        const std::lock_guard lock(s_mutex);
        return std::exchange(s_messages, {});
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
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
