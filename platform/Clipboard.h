#pragma once

#include <QString>

namespace platform {

// The desktop's clipboard, as plain text.
class Clipboard {
public:
    QString Text() const;
    void setText(const QString& text);
};

}  // namespace platform
