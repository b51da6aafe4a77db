#pragma once

#include <memory>

#include "platform/Sound.h"

// The alert sound, loaded from the resources at its first use and tried once per process.
namespace x_scannerSweep {
extern std::shared_ptr<platform::Sound> permaSound;
extern bool loaded;
}  // namespace x_scannerSweep

std::shared_ptr<platform::Sound> scannerSweep();
