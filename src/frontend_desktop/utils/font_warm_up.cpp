#include "frontend_desktop/utils/font_warm_up.h"

#ifdef QUILLANE_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace quillane {

FontConfigWarmUp::FontConfigWarmUp() {
#ifdef QUILLANE_HAS_FONTCONFIG
    // Qt calls FcInit too; once the configuration is current, that call returns at once.
    _thread = std::jthread([] { FcInit(); });
#endif
}

void FontConfigWarmUp::wait() {
    if (_thread.joinable())
        _thread.join();
}

} // namespace quillane
