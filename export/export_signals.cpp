// Process-wide signal settings for exports.
#include "export/export_signals.h"

#include <signal.h>

namespace vantoro {

void prepare_export_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace vantoro
