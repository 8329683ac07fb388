// The model role that gives a cell's whole text, where the display text may be shortened.
#pragma once

#include <Qt>

namespace vantoro {

// A cell's whole text, for copying: the display text is cut for painting a long cell, this never
// is. A model that does not answer it is read through Qt::DisplayRole.
inline constexpr int whole_text_role = Qt::UserRole + 1;

}  // namespace vantoro
