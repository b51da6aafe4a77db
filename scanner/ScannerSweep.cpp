/*
 * Loads the alert sound at most once and hands every caller the same shared pointer.
 */
#include "scanner/ScannerSweep.h"

#include "platform/SpecialFolder.h"

namespace x_scannerSweep {
std::shared_ptr<platform::Sound> permaSound;
bool loaded = false;
}  // namespace x_scannerSweep

std::shared_ptr<platform::Sound> scannerSweep() {
    using namespace x_scannerSweep;
    if (!loaded) {
        // Set before the attempt, so a missing resource folder or sound leaves permaSound null
        // without a retry.
        loaded = true;
        if (const auto resources = platform::SpecialFolder::Resources())
            permaSound =
                platform::OpenAsSound(resources->Child(QStringLiteral("scannerSweep.aif")));
    }
    return permaSound;
}
