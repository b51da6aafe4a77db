/*
 * Puts plain text on the application's clipboard.
 */
#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

void Clipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace platform
