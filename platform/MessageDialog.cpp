#include "platform/MessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

const MessageDialogButton& MessageDialog::ShowModal() {
    QMessageBox box;
    box.setWindowTitle(Title);
    box.setText(Message);
    box.setInformativeText(Explanation);
    box.setIcon(QMessageBox::NoIcon);

    QPushButton* action = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* alternate = nullptr;
    if (ActionButton.Visible) action = box.addButton(ActionButton.Caption, QMessageBox::AcceptRole);
    if (AlternateActionButton.Visible)
        alternate = box.addButton(AlternateActionButton.Caption, QMessageBox::DestructiveRole);
    if (CancelButton.Visible) cancel = box.addButton(CancelButton.Caption, QMessageBox::RejectRole);
    if (action) box.setDefaultButton(action);
    if (cancel) box.setEscapeButton(cancel);

    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();

    QAbstractButton* pressed = box.clickedButton();
    if (pressed && pressed == alternate) return AlternateActionButton;
    if (pressed && pressed == action) return ActionButton;
    return CancelButton.Visible ? CancelButton : ActionButton;
}

namespace {
int beeps = 0;
}

void Beep() {
    ++beeps;
    QApplication::beep();
}

int BeepCount() {
    return beeps;
}

}  // namespace platform
