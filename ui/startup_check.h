// Starting without a usable display ends with one clear line instead of Qt's abort.
#pragma once

#include <optional>
#include <string>

namespace vantoro {

// On X11/Wayland systems: a description of why no display can be used (neither DISPLAY nor
// WAYLAND_DISPLAY set, and no platform chosen through QT_QPA_PLATFORM), or nullopt.
std::optional<std::string> missing_display();

// Until restore_message_handling(): a fatal Qt message (e.g. "could not connect to display")
// prints one line on standard error and exits with status 1 instead of aborting.
void exit_on_fatal_startup_messages();
void restore_message_handling();

}  // namespace vantoro
