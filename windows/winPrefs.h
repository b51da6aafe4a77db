#pragma once

#include <QRect>
#include <QString>
#include <vector>

#include "platform/Window.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class CheckBox;
class SMTPSocket;
struct EmailMessage;
}  // namespace platform

// The Preferences window: the scan interval and its unit, the alert addresses, sounds, logging
// and launch at login. It fills its controls from the settings when it opens and writes them
// back when it closes; only "Launch at Login" acts at once, and "Send Test" sends a test SMS.
class winPrefs : public platform::Window {
public:
    // The open Preferences window, or a new one; never two.
    static winPrefs& instance();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    // The controls, in creation order.
    QLabel* StaticText1() const { return StaticText1_; }
    QLineEdit* fldScanInterval() const { return fldScanInterval_; }
    QComboBox* popScanInterval() const { return popScanInterval_; }
    QGroupBox* grpNotify() const { return grpNotify_; }
    platform::CheckBox* btnEmailMe() const { return btnEmailMe_; }
    QLineEdit* fldEMailAddress() const { return fldEMailAddress_; }
    platform::CheckBox* btnTextMe() const { return btnTextMe_; }
    QComboBox* popCarriers() const { return popCarriers_; }
    QLineEdit* fldCellNumber() const { return fldCellNumber_; }
    QLabel* StaticText2() const { return StaticText2_; }
    QPushButton* btnSendTestMSG() const { return btnSendTestMSG_; }
    // Let go when the window closes.
    platform::SMTPSocket* sendTestMail() const { return sendTestMail_; }
    QLabel* lblTextCharges() const { return lblTextCharges_; }
    platform::CheckBox* btnSounds() const { return btnSounds_; }
    platform::CheckBox* btnLaunchAtLogin() const { return btnLaunchAtLogin_; }
    QFrame* Separator1() const { return Separator1_; }
    QLabel* StaticText3() const { return StaticText3_; }
    platform::CheckBox* btnlogEverything() const { return btnlogEverything_; }
    QLabel* Label1() const { return Label1_; }

    // Handlers; each gets the control that raised the event. A KeyDown handler answers True
    // when it has handled the key, which then does not reach the field.
    bool fldScanInterval_KeyDown(QLineEdit* sender, const QString& key);
    void fldScanInterval_TextChange(QLineEdit* sender);
    void popScanInterval_Change(QComboBox* sender);
    void btnEmailMe_Action(platform::CheckBox* sender);
    bool fldEMailAddress_KeyDown(QLineEdit* sender, const QString& key);
    void btnTextMe_Action(platform::CheckBox* sender);
    bool fldCellNumber_KeyDown(QLineEdit* sender, const QString& key);
    void btnSendTestMSG_Action(QPushButton* sender);
    void sendTestMail_ServerError(platform::SMTPSocket* sender, int code, const QString& reply,
                                  const platform::EmailMessage& message);
    void sendTestMail_MessageSent(platform::SMTPSocket* sender,
                                  const platform::EmailMessage& message);
    // The send failed without a refusal: no connection, a broken one, no progress, TLS.
    void sendTestMail_Error(platform::SMTPSocket* sender, const QString& description);
    void btnLaunchAtLogin_Action(platform::CheckBox* sender);
    void btnlogEverything_Action(platform::CheckBox* sender);
    void Event_Close() override;
    void Event_Open() override;

protected:
    winPrefs();

    QString mobileEmailAddress;  // the SMS address being edited
    bool timerChanged = false;   // the user changed the interval or its unit
    bool userChanged = false;    // False while the opening fills the interval controls

    void setEmailAddress();

private:
    friend winPrefs& platform::ImplicitInstance<winPrefs>();

    // Where a control stands in the tab order among its siblings.
    struct TabStop {
        QWidget* control;
        int index;
    };
    // Makes a control, named and placed, with its tab index among its siblings.
    template <class Control>
    Control* make(QWidget* parent, const char* name, QRect frame, int tabIndex);
    void applyTabOrder();

    QLabel* StaticText1_ = nullptr;
    QLineEdit* fldScanInterval_ = nullptr;
    QComboBox* popScanInterval_ = nullptr;
    QGroupBox* grpNotify_ = nullptr;
    platform::CheckBox* btnEmailMe_ = nullptr;
    QLineEdit* fldEMailAddress_ = nullptr;
    platform::CheckBox* btnTextMe_ = nullptr;
    QComboBox* popCarriers_ = nullptr;
    QLineEdit* fldCellNumber_ = nullptr;
    QLabel* StaticText2_ = nullptr;
    QPushButton* btnSendTestMSG_ = nullptr;
    platform::SMTPSocket* sendTestMail_ = nullptr;
    QLabel* lblTextCharges_ = nullptr;
    platform::CheckBox* btnSounds_ = nullptr;
    platform::CheckBox* btnLaunchAtLogin_ = nullptr;
    QFrame* Separator1_ = nullptr;
    QLabel* StaticText3_ = nullptr;
    platform::CheckBox* btnlogEverything_ = nullptr;
    QLabel* Label1_ = nullptr;

    std::vector<TabStop> windowTabStops_;
    std::vector<TabStop> groupTabStops_;
};
