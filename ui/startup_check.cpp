// Qt ends a start without a usable display with qFatal (an abort and several lines of advice).
// During start-up our handler holds Qt's messages back: a fatal one becomes one line naming the
// first reason Qt gave, and otherwise the held messages are passed on once the start succeeded.
#include "ui/startup_check.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vantoro {

namespace {

struct held_message {
    QtMsgType type;
    QString text;
};

QtMessageHandler previous_handler = nullptr;
std::vector<held_message> held;

void startup_message_handler(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtFatalMsg) {
        held.push_back({type, message});
        return;
    }
    QString reason = held.empty() ? message : held.front().text;
    reason = reason.section('\n', 0, 0).trimmed();
    std::fprintf(stderr, "vantoro: cannot open the window: %s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace

std::optional<std::string> missing_display() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return std::nullopt;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return std::nullopt;
    return "no desktop display found (DISPLAY and WAYLAND_DISPLAY are unset): cannot open the window.";
#else
    return std::nullopt;
#endif
}

void exit_on_fatal_startup_messages() { previous_handler = qInstallMessageHandler(startup_message_handler); }

void restore_message_handling() {
    qInstallMessageHandler(previous_handler);
    for (const auto& m : std::exchange(held, {})) {
        switch (m.type) {
            case QtDebugMsg: qDebug("%s", qUtf8Printable(m.text)); break;
            case QtInfoMsg: qInfo("%s", qUtf8Printable(m.text)); break;
            case QtWarningMsg: qWarning("%s", qUtf8Printable(m.text)); break;
            default: qCritical("%s", qUtf8Printable(m.text)); break;
        }
    }
}

}  // namespace vantoro
