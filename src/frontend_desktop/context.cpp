/*
 * Keeps the shared record in a function-local static, built on first use.
 */
#include "frontend_desktop/context.h"

namespace quillane {

Context& context() {
    static Context instance;
    return instance;
}

} // namespace quillane
