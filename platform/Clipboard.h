#pragma once

#include <QString>

namespace platform {

// The desktop's clipboard, as plain text.
class Clipboard {
public:
    void setText(const QString& text);
};

}  // namespace platform
