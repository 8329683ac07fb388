// Waiting in window tests for something the event loop brings about (a button's animated click
// after its mnemonic, a load that finishes later).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace vantoro::testing {

// Runs the event loop until `done` holds or five seconds pass; whether it holds.
inline bool wait_until(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

}  // namespace vantoro::testing
