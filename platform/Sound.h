#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>

#include "platform/FolderItem.h"

namespace platform {

// A decoded sound that plays without blocking the caller.
class Sound {
public:
    virtual ~Sound() = default;
    // Plays the sound once from the start and returns at once; a Play while it plays starts it
    // over. No audio device means silence.
    virtual void Play() = 0;
};

// A sound for a readable sound file (AIFF, WAV...); nullptr for a missing, unreadable or
// non-sound file.
std::shared_ptr<Sound> OpenAsSound(const FolderItem& file);

}  // namespace platform
