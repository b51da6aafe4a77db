#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace platform {

class MessageDialog;

struct MessageDialogButton {
    QString Caption;  // "&" marks the mnemonic; read back exactly as set
    bool Visible = false;
};

// A modal alert with a message, an explanation and up to three buttons.
class MessageDialog {
public:
    QString Message;
    QString Explanation;
    MessageDialogButton ActionButton{QStringLiteral("OK"), true};  // the default button
    MessageDialogButton CancelButton{QStringLiteral("Cancel"), false};
    MessageDialogButton AlternateActionButton{QStringLiteral("Don't Save"), false};

    // Shows the dialog in front of other applications and returns the pressed button (the
    // cancel button when the dialog is closed otherwise, or the action button if it has none).
    const MessageDialogButton& ShowModal();
    // The same, modal to `parent`'s window only: the dialog stands over that window, which takes
    // no clicks or keys until it is answered, while the program's other windows and events go on.
    // When the window goes away meanwhile, the dialog goes with it as if it were cancelled.
    const MessageDialogButton& ShowModalWithin(QWidget& parent);

private:
    const MessageDialogButton& run(QMessageBox* box);
};

// A message with an OK button, modal to `parent`'s window.
void MsgBox(const QString& text, QWidget& parent);

// The system alert sound.
void Beep();
// How often Beep has sounded in this process: tests hear no sound.
int BeepCount();

}  // namespace platform
