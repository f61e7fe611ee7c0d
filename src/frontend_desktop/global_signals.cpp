/*
 * Builds the hub on first use, through its private constructor as friend.
 */
#include "frontend_desktop/global_signals.h"

namespace quillane {

GlobalSignals& GSigs() {
    static GlobalSignals instance;
    return instance;
}

} // namespace quillane
