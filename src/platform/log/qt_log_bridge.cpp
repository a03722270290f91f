/*
 * Installs a process-wide Qt message handler that maps each message's type to a logger level and
 * passes the text on with its place in the source.
 */
#include "platform/log/qt_log_bridge.hpp"

#include <QString>
#include <QtGlobal>

#include "logging/logger.hpp"

namespace tervalo::platform {

namespace {

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    using logging::Level;
    Level level = Level::Log;
    switch (type) {
        case QtDebugMsg:
        case QtInfoMsg:
            level = Level::Log;
            break;
        case QtWarningMsg:
            level = Level::Warning;
            break;
        case QtCriticalMsg:
            level = Level::Error;
            break;
        case QtFatalMsg:
            // Qt aborts the program once the handler returns from a fatal message, so this line is
            // the last chance to record it.
            level = Level::Assert;
            break;
    }
    std::string where;
    // Qt leaves the file null when a build carries no message context; the place then stays empty.
    // Otherwise it reads like "a.cpp:12 void f()".
    if (context.file) {
        where.append(context.file).append(":").append(std::to_string(context.line));
        if (context.function) where.append(" ").append(context.function);
    }
    logging::Logger::instance().log(level, message.toStdString(), where);
}

}  // namespace

void installQtLogBridge() { qInstallMessageHandler(handler); }

}  // namespace tervalo::platform
