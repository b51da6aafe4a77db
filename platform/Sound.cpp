#include "platform/Sound.h"

namespace platform {

std::shared_ptr<Sound> OpenAsSound(const FolderItem&) { return nullptr; }

}  // namespace platform
