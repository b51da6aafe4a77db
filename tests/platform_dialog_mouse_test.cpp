/*
 * Tests the platform layer's message dialogs and mouse hooks under Qt. The dialog calls block
 * until a button is pressed, so a polling timer is armed first. That timer finds the active modal
 * QMessageBox from inside the dialog's own event loop, then records its parent, modality, flags
 * and text and clicks a button. The mouse tests attach recording handlers with ConnectMouse and
 * feed synthetic press, release, enter and leave events. They check which handlers ran, with which
 * whole-pixel coordinates, and whether the control's own clicked signal still fired.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/MessageDialog.h"
#include "platform/MouseEvents.h"

namespace {
// Runs `then` on the next message box that comes up, from a queued timer.
void onNextMessageBox(std::function<void(QMessageBox&)> then) {
    // Heap allocated because it must outlive this function. It fires every 10 ms until a modal
    // message box is active, then deletes itself through deleteLater.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, then] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        // Stopped before the callback runs, so each box is handled by one callback only.
        poll->stop();
        poll->deleteLater();
        then(*box);
    });
    poll->start(10);
}

// Compares captions exactly, mnemonic ampersand included, so the Clear button must be named
// "&Clear". Every button with that text is clicked.
void click(QMessageBox& box, const QString& caption) {
    for (QAbstractButton* button : box.buttons())
        if (button->text() == caption) button->click();
}

// The two-button question shared by the dialog tests; the caption of the button pressed comes back
// in the result's Caption.
platform::MessageDialog clearQuestion() {
    platform::MessageDialog dialog;
    dialog.Message = "Clear?";
    dialog.ActionButton = {"&Clear", true};
    dialog.CancelButton = {"Cancel", true};
    return dialog;
}
}  // namespace

TEST(MessageDialog, ShowModalWithinIsModalToItsWindowAndReturnsThePressedButton) {
    // Each caption gets a fresh always-on-top window, so both answers are checked against the same
    // parent, modality and flags.
    for (const QString caption : {"&Clear", "Cancel"}) {
        QWidget window(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
        window.show();
        QWidget* parent = nullptr;
        Qt::WindowModality modality = Qt::NonModal;
        bool floats = false;
        onNextMessageBox([&](QMessageBox& box) {
            parent = box.parentWidget();
            modality = box.windowModality();
            floats = box.windowFlags() & Qt::WindowStaysOnTopHint;
            click(box, caption);
        });
        platform::MessageDialog dialog = clearQuestion();
        EXPECT_EQ(dialog.ShowModalWithin(window).Caption, caption);
        EXPECT_EQ(parent, &window);
        EXPECT_EQ(modality, Qt::WindowModal);
        EXPECT_TRUE(floats) << "a dialog of a floating window floats with it";
    }
}

TEST(MessageDialog, AWindowThatGoesAwayTakesItsDialogAlongAsCancelled) {
    QPointer<QWidget> window = new QWidget(nullptr, Qt::Window);
    window->show();
    // Deleting the parent while its dialog is up must end the modal call. The QPointer lets the
    // test then see that the window is gone.
    onNextMessageBox([&](QMessageBox&) { delete window.data(); });
    platform::MessageDialog dialog = clearQuestion();
    EXPECT_EQ(dialog.ShowModalWithin(*window).Caption, "Cancel");
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(MessageDialog, MsgBoxShowsItsTextWithAnOKButton) {
    QWidget window;
    window.show();
    QString text;
    QStringList buttons;
    onNextMessageBox([&](QMessageBox& box) {
        text = box.text();
        for (QAbstractButton* button : box.buttons()) buttons << button->text();
        click(box, "OK");
    });
    platform::MsgBox("Message not sent.", window);
    EXPECT_EQ(text, "Message not sent.");
    EXPECT_EQ(buttons, QStringList({"OK"}));
}

namespace {
struct MouseRecord {
    QStringList calls;
    // Builds handlers that log each call with its coordinates. The down handler returns
    // downAnswer, which the tests show decides whether the press is kept from the control.
    platform::MouseHandlers handlers(bool downAnswer) {
        platform::MouseHandlers h;
        h.down = [this, downAnswer](int x, int y) {
            calls << QString("down %1,%2").arg(x).arg(y);
            return downAnswer;
        };
        h.up = [this](int x, int y) { calls << QString("up %1,%2").arg(x).arg(y); };
        h.enter = [this] { calls << "enter"; };
        h.exit = [this] { calls << "exit"; };
        return h;
    }
};

// A release carries no held buttons and a press carries its own button. The local point stays
// fractional so the handlers' rounding can be checked, and sendEvent delivers it synchronously.
void sendMouse(QWidget& control, QEvent::Type type, QPointF at, Qt::MouseButton button) {
    QMouseEvent event(type, at, control.mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(&control, &event);
}
}  // namespace

TEST(MouseEvents, APressAnsweredTrueKeepsItFromTheControlAndGetsItsReleaseWherever) {
    QPushButton button("Clear Log");
    button.resize(65, 20);
    int clicked = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicked; });
    MouseRecord record;
    platform::ConnectMouse(&button, record.handlers(true));

    sendMouse(button, QEvent::MouseButtonPress, QPointF(10.6, 5.2), Qt::LeftButton);
    // The release lands outside the 65x20 button, yet up still runs because the press was answered
    // true. Here x = -0.5 rounds down to -1.
    sendMouse(button, QEvent::MouseButtonRelease, QPointF(-0.5, 25), Qt::LeftButton);
    // Whole pixels rounded down: half a pixel left of the control is outside it.
    EXPECT_EQ(record.calls, QStringList({"down 10,5", "up -1,25"}));
    // The button never saw the press, so no clicked signal.
    EXPECT_EQ(clicked, 0);
}

TEST(MouseEvents, APressAnsweredFalseGoesOnToTheControlAndGetsNoRelease) {
    QPushButton button("Clear Log");
    button.resize(65, 20);
    int clicked = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] { ++clicked; });
    MouseRecord record;
    platform::ConnectMouse(&button, record.handlers(false));

    // Press and release both at (10,5). The down handler answers false, so the button gets the
    // press and its release and emits clicked, while up is never called.
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(record.calls, QStringList({"down 10,5"}));
    EXPECT_EQ(clicked, 1);

    // Other buttons are not the handlers' business.
    record.calls.clear();
    QTest::mouseClick(&button, Qt::RightButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_TRUE(record.calls.isEmpty());
}

TEST(MouseEvents, EnterAndExitFollowThePointer) {
    QLabel label("Clear Log");
    MouseRecord record;
    platform::ConnectMouse(&label, record.handlers(true));
    // Local, scene and global positions of the pointer as it enters.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), label.mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(&label, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(record.calls, QStringList({"enter", "exit"}));
}
