#include "ui/drag_and_drop.h"

#include <QtGui/qtguiglobal.h>

namespace vantoro {

bool DND_AVAILABLE = false;

bool probe_drag_and_drop() {
#if QT_CONFIG(draganddrop)
    return true;
#else
    return false;
#endif
}

}  // namespace vantoro
