#pragma once

#include "platform/FolderItem.h"

namespace platform {

// The user's well-known folders.
namespace SpecialFolder {
// $XDG_CONFIG_HOME, else $HOME/.config; created when missing.
FolderItem Preferences();
// $HOME.
FolderItem UserHome();
// The program's resources: resources/ beside the program (build tree, tests one folder down),
// else share/tarq-scanner of the install prefix; none when neither exists.
std::optional<FolderItem> Resources();
}  // namespace SpecialFolder

}  // namespace platform
