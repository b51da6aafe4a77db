#include "platform/MessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "platform/Frontmost.h"

namespace platform {

const MessageDialogButton& MessageDialog::ShowModal() {
    auto* box = new QMessageBox;
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    return run(box);
}

const MessageDialogButton& MessageDialog::ShowModalWithin(QWidget& parent) {
    // A child of the window, so the window manager keeps it over that window and it goes when
    // the window goes.
    auto* box = new QMessageBox(parent.window());
    box->setWindowModality(Qt::WindowModal);
    // A dialog of a window that floats above other applications must float with it.
    if (parent.window()->windowFlags() & Qt::WindowStaysOnTopHint)
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
    // Answered, the question gives the keys back to its window before it goes.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [box] { passKeysTo(box->parentWidget()); });
    return run(box);
}

const MessageDialogButton& MessageDialog::run(QMessageBox* box) {
    box->setText(Message);
    box->setInformativeText(Explanation);
    box->setIcon(QMessageBox::NoIcon);

    QPushButton* action = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* alternate = nullptr;
    if (ActionButton.Visible)
        action = box->addButton(ActionButton.Caption, QMessageBox::AcceptRole);
    if (AlternateActionButton.Visible)
        alternate = box->addButton(AlternateActionButton.Caption, QMessageBox::DestructiveRole);
    if (CancelButton.Visible)
        cancel = box->addButton(CancelButton.Caption, QMessageBox::RejectRole);
    if (action) box->setDefaultButton(action);
    if (cancel) box->setEscapeButton(cancel);

    box->show();
    box->raise();
    box->activateWindow();
    // The box is on the heap: a parent deleted while the box waits takes the box with it.
    QPointer<QMessageBox> alive(box);
    box->exec();
    QAbstractButton* pressed = alive ? alive->clickedButton() : nullptr;
    delete alive.data();

    if (pressed && pressed == alternate) return AlternateActionButton;
    if (pressed && pressed == action) return ActionButton;
    return CancelButton.Visible ? CancelButton : ActionButton;
}

void MsgBox(const QString& text, QWidget& parent) {
    MessageDialog dialog;
    dialog.Message = text;
    dialog.ShowModalWithin(parent);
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
