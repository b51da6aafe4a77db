#pragma once

#include <QString>

namespace platform {

class MessageDialog;

struct MessageDialogButton {
    QString Caption;  // "&" marks the mnemonic; read back exactly as set
    bool Visible = false;
};

// A modal alert with a message, an explanation and up to three buttons.
class MessageDialog {
public:
    QString Title;
    QString Message;
    QString Explanation;
    MessageDialogButton ActionButton{QStringLiteral("OK"), true};  // the default button
    MessageDialogButton CancelButton{QStringLiteral("Cancel"), false};
    MessageDialogButton AlternateActionButton{QStringLiteral("Don't Save"), false};

    // Shows the dialog in front of other applications and returns the pressed button (the
    // cancel button when the dialog is closed otherwise, or the action button if it has none).
    const MessageDialogButton& ShowModal();
};

// The system alert sound.
void Beep();
// How often Beep has sounded in this process: tests hear no sound.
int BeepCount();

}  // namespace platform
