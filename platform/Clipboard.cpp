#include "platform/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

QString Clipboard::Text() const {
    return QGuiApplication::clipboard()->text();
}

void Clipboard::setText(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace platform
