// Whether the window can take dropped files.
#pragma once

namespace vantoro {

// Set once at start-up from probe_drag_and_drop(); App reads it when it builds the drop label.
extern bool DND_AVAILABLE;

// Whether this build of the toolkit offers file drag and drop (Qt can be built without it).
bool probe_drag_and_drop();

}  // namespace vantoro
