#include "windows/winPrefs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <algorithm>
#include <limits>
#include <utility>

#include "platform/CheckBox.h"
#include "platform/KeyDown.h"
#include "platform/LoginItems.h"
#include "platform/MessageDialog.h"
#include "platform/Numbers.h"
#include "scanner/AccountSettings.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "windows/Carriers.h"
#include "windows/DesignSettings.h"
#include "windows/DigitsOnlyValidator.h"
#include "windows/DividerRowDelegate.h"
#include "windows/sendTestMail.h"
#include "windows/winSending.h"

namespace {
const QString kLoginItemName = QStringLiteral("TARQ Scanner");

bool isLoginItem(const platform::LoginItems& items) {
    for (int i = 0; i <= items.Count() - 1; ++i)
        if (items.DisplayName(i).contains(kLoginItemName)) return true;
    return false;
}

// Neither the server nor the mail client should repeat the password, but it is never shown.
QString withoutPassword(QString text, const QString& password) {
    if (!password.isEmpty()) text.replace(password, QStringLiteral("********"));
    return text;
}

void designTextField(QLineEdit* field, const QString& text) {
    field->setFont(platform::SystemFont());
    field->setFrame(true);
    DesignSettings::setColour(field, QPalette::Text, 0x000000);
    DesignSettings::setColour(field, QPalette::Base, 0xFFFFFF);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // No length limit: the toolkit's default would cut pasted text at 32767 characters.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setText(text);
}

// A stored text is shown as it is: a field's validator judges only what the user enters.
void showStored(QLineEdit* field, const QString& text) {
    const QValidator* validator = field->validator();
    field->setValidator(nullptr);
    field->setText(text);
    field->setValidator(validator);
}

void designCheckBox(platform::CheckBox* box, const QString& caption) {
    box->setFont(platform::SystemFont());
    box->setText(caption);
    box->setChecked(false);
}

void designPopup(QComboBox* popup, const QStringList& rows) {
    popup->setFont(platform::SystemFont());
    popup->addItems(rows);
    popup->setCurrentIndex(0);
}

// A row that reads "-" is a divider: it keeps its place in the numbering and its text, and is
// drawn as a line alone that cannot be chosen.
void makeDivider(QComboBox* popup, int row) {
    popup->setItemData(row, QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
    if (auto* model = qobject_cast<QStandardItemModel*>(popup->model()))
        if (QStandardItem* item = model->item(row))
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    // Most styles draw a separator's text beside its line.
    new DividerRowDelegate(popup);
}
}  // namespace

winPrefs::winPrefs() = default;

winPrefs& winPrefs::instance() {
    return platform::ImplicitInstance<winPrefs>();
}

void winPrefs::Layout() {
    setWindowTitle(QStringLiteral("Preferences"));
    // A titled window with close and minimise buttons only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    setFixedSize(419, 245);
    centreOnMainScreen();
}

void winPrefs::CreateControls() {
    CreateControls0();
}

// Positions are given from the window's content corner, also for controls in the group box.
template <class Control>
Control* winPrefs::make(QWidget* parent, const char* name, QRect frame, int tabIndex) {
    auto* control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(QRect(parent->mapFrom(this, frame.topLeft()), frame.size()));
    (parent == this ? windowTabStops_ : groupTabStops_).push_back({control, tabIndex});
    return control;
}

// Each control is made, named, given its design settings, and only then connected, so applying
// the design values reaches no handler.
void winPrefs::CreateControls0() {
    // The labels paint no background of their own: inside the group box one would show a patch
    // of window colour on the box's shading.
    const QFont system = platform::SystemFont();
    const QFont smallSystem = platform::SmallSystemFont();
    const QRgb black = 0x000000;

    StaticText1_ = make<QLabel>(this, "StaticText1", {26, 75, 133, 20}, 3);
    DesignSettings::applyLabel(StaticText1_, QStringLiteral("Scan Domains Every"), system, black,
                               Qt::AlignLeft);

    fldScanInterval_ = make<QLineEdit>(this, "fldScanInterval", {161, 75, 53, 22}, 4);
    designTextField(fldScanInterval_, QStringLiteral("30"));
    platform::ConnectKeyDown(fldScanInterval_, [this](const QString& key) {
        return fldScanInterval_KeyDown(fldScanInterval_, key);
    });
    connect(fldScanInterval_, &QLineEdit::textChanged, this,
            [this] { fldScanInterval_TextChange(fldScanInterval_); });

    popScanInterval_ = make<QComboBox>(this, "popScanInterval", {226, 75, 157, 20}, 5);
    designPopup(popScanInterval_,
                {QStringLiteral("Seconds"), QStringLiteral("Minutes"), QStringLiteral("Hours")});
    connect(popScanInterval_, &QComboBox::currentIndexChanged, this,
            [this] { popScanInterval_Change(popScanInterval_); });

    grpNotify_ = make<QGroupBox>(this, "grpNotify", {26, 124, 357, 91}, 8);
    grpNotify_->setFont(system);
    grpNotify_->setTitle(QString());

    btnEmailMe_ = make<platform::CheckBox>(grpNotify_, "btnEmailMe", {33, 133, 83, 20}, 0);
    designCheckBox(btnEmailMe_, QStringLiteral("Email Me"));
    connect(btnEmailMe_, &platform::CheckBox::Action, this,
            [this] { btnEmailMe_Action(btnEmailMe_); });

    fldEMailAddress_ = make<QLineEdit>(grpNotify_, "fldEMailAddress", {118, 132, 255, 22}, 1);
    designTextField(fldEMailAddress_, QString());
    platform::ConnectKeyDown(fldEMailAddress_, [this](const QString& key) {
        return fldEMailAddress_KeyDown(fldEMailAddress_, key);
    });

    btnTextMe_ = make<platform::CheckBox>(grpNotify_, "btnTextMe", {33, 159, 83, 20}, 2);
    designCheckBox(btnTextMe_, QStringLiteral("Text Me"));
    connect(btnTextMe_, &platform::CheckBox::Action, this,
            [this] { btnTextMe_Action(btnTextMe_); });

    popCarriers_ = make<QComboBox>(grpNotify_, "popCarriers", {118, 158, 255, 20}, 3);
    // A combo box shows "&" as it is, so the AT&T row needs no doubled ampersand.
    designPopup(popCarriers_, {QStringLiteral("US Carriers"),
                               QStringLiteral("Alltel"),
                               QStringLiteral("AT&T"),
                               QStringLiteral("Boost Mobile"),
                               QStringLiteral("Cellular One"),
                               QStringLiteral("Nextel"),
                               QStringLiteral("Sprint PCS"),
                               QStringLiteral("T-Mobile USA"),
                               QStringLiteral("Verizon"),
                               QStringLiteral("Virgin Mobile USA"),
                               QStringLiteral("-"),
                               QStringLiteral("International Carriers"),
                               QStringLiteral("Bell Canada"),
                               QStringLiteral("Orange"),
                               QStringLiteral("T-Mobile UK"),
                               QStringLiteral("T-Mobile Germany"),
                               QStringLiteral("Vodafone UK"),
                               QStringLiteral("Vodafone Italy"),
                               QStringLiteral("Vodafone Japan"),
                               QStringLiteral("Vodafone Spain")});
    makeDivider(popCarriers_, 10);

    fldCellNumber_ = make<QLineEdit>(grpNotify_, "fldCellNumber", {118, 184, 138, 22}, 5);
    designTextField(fldCellNumber_, QString());
    platform::ConnectKeyDown(fldCellNumber_, [this](const QString& key) {
        return fldCellNumber_KeyDown(fldCellNumber_, key);
    });
    // The key filter never sees a paste, a drop or an input method: what they bring is held
    // to the digits the filter lets through.
    new DigitsOnlyValidator(fldCellNumber_);

    StaticText2_ = make<QLabel>(grpNotify_, "StaticText2", {64, 184, 42, 20}, 4);
    DesignSettings::applyLabel(StaticText2_, QStringLiteral("Cell #"), system, black,
                               Qt::AlignLeft);

    // Inside the group box's frame, but a child of the window.
    btnSendTestMSG_ = make<QPushButton>(this, "btnSendTestMSG", {268, 184, 105, 20}, 10);
    btnSendTestMSG_->setFont(system);
    btnSendTestMSG_->setText(QStringLiteral("Send Test"));
    btnSendTestMSG_->setAutoDefault(false);
    btnSendTestMSG_->setDefault(false);
    connect(btnSendTestMSG_, &QPushButton::clicked, this,
            [this] { btnSendTestMSG_Action(btnSendTestMSG_); });

    auto* socket = new ::sendTestMail(this);
    sendTestMail_ = socket;
    socket->setObjectName(QStringLiteral("sendTestMail"));
    socket->Address.clear();
    socket->Port = 0;
    socket->Username.clear();
    socket->Password.clear();
    connect(socket, &::sendTestMail::ServerError, this,
            [this](int code, const QString& reply, const platform::EmailMessage& message) {
                sendTestMail_ServerError(sendTestMail_, code, reply, message);
            });
    connect(socket, &::sendTestMail::MessageSent, this,
            [this](const platform::EmailMessage& message) {
                sendTestMail_MessageSent(sendTestMail_, message);
            });
    connect(socket, &::sendTestMail::Error, this,
            [this](const QString& description) { sendTestMail_Error(sendTestMail_, description); });

    lblTextCharges_ = make<QLabel>(this, "lblTextCharges", {26, 219, 357, 20}, 9);
    DesignSettings::applyLabel(lblTextCharges_,
                               QStringLiteral("Text charges may apply, check with your carrier."),
                               smallSystem, 0x931315, Qt::AlignHCenter);
    lblTextCharges_->setVisible(false);

    btnSounds_ = make<platform::CheckBox>(this, "btnSounds", {314, 100, 69, 20}, 7);
    designCheckBox(btnSounds_, QStringLiteral("Sounds"));

    btnLaunchAtLogin_ = make<platform::CheckBox>(this, "btnLaunchAtLogin", {26, 36, 133, 20}, 0);
    designCheckBox(btnLaunchAtLogin_, QStringLiteral("Launch at Login"));
    connect(btnLaunchAtLogin_, &platform::CheckBox::Action, this,
            [this] { btnLaunchAtLogin_Action(btnLaunchAtLogin_); });

    Separator1_ = make<QFrame>(this, "Separator1", {11, 61, 397, 4}, 2);
    Separator1_->setFrameShape(QFrame::HLine);
    Separator1_->setFrameShadow(QFrame::Sunken);

    StaticText3_ = make<QLabel>(this, "StaticText3", {26, 100, 133, 20}, 6);
    DesignSettings::applyLabel(StaticText3_, QStringLiteral("Notification Settings"), system, black,
                               Qt::AlignLeft);

    btnlogEverything_ = make<platform::CheckBox>(this, "btnlogEverything", {268, 36, 123, 20}, 1);
    designCheckBox(btnlogEverything_, QStringLiteral("Log Every Scan"));
    btnlogEverything_->setToolTip(QStringLiteral(
        "By default, only domain errors are logged. Enable this option to log every scan."));

    Label1_ = make<QLabel>(this, "Label1", {11, 10, 397, 15}, 0);
    DesignSettings::applyLabel(Label1_, QStringLiteral("Tarnquill Scanner 1.3"), smallSystem,
                               0x434343, Qt::AlignHCenter);

    applyTabOrder();
    // The interval field has the keyboard focus when the window opens, so the interval the
    // opening selects can be typed over at once.
    fldScanInterval_->setFocus();
}

// The focus moves by tab index among the window's controls, and through the group box's own
// controls, by their tab index, where the group box stands.
void winPrefs::applyTabOrder() {
    auto byIndex = [](const TabStop& a, const TabStop& b) { return a.index < b.index; };
    std::stable_sort(windowTabStops_.begin(), windowTabStops_.end(), byIndex);
    std::stable_sort(groupTabStops_.begin(), groupTabStops_.end(), byIndex);
    std::vector<QWidget*> order;
    for (const TabStop& stop : windowTabStops_) {
        if (stop.control != grpNotify_) {
            order.push_back(stop.control);
            continue;
        }
        for (const TabStop& inner : groupTabStops_) order.push_back(inner.control);
    }
    std::erase_if(order, [](QWidget* w) { return !(w->focusPolicy() & Qt::TabFocus); });
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}

void winPrefs::Event_Open() {
    using namespace Libraries;
    userChanged = false;
    // The interval in the stored unit; an unknown unit leaves the design's "30" and "Seconds".
    if (scanIntervalModifier == QStringLiteral("Seconds")) {
        fldScanInterval()->setText(platform::Str(scanInterval / 1000));
        popScanInterval()->setCurrentIndex(0);
    } else if (scanIntervalModifier == QStringLiteral("Minutes")) {
        fldScanInterval()->setText(platform::Str(scanInterval / 1000 / 60));
        popScanInterval()->setCurrentIndex(1);
    } else if (scanIntervalModifier == QStringLiteral("Hours")) {
        fldScanInterval()->setText(platform::Str(scanInterval / 1000 / 60 / 60));
        popScanInterval()->setCurrentIndex(2);
    }
    userChanged = true;
    btnSounds()->setValue(playSounds);
    btnTextMe()->setValue(sendSMS);
    mobileEmailAddress = smsEmail;
    showStored(fldCellNumber(), mobileEmailAddress.section(QLatin1Char('@'), 0, 0));
    btnEmailMe()->setValue(sendEmail);
    fldEMailAddress()->setText(email);
    if (const Carriers::Carrier* chosen = Carriers::find(carrier))
        popCarriers()->setCurrentIndex(chosen->row);
    btnlogEverything()->setValue(logEverything);
    if (isLoginItem(platform::LoginItems())) btnLaunchAtLogin()->setValue(true);
    fldScanInterval()->selectAll();
}

void winPrefs::Event_Close() {
    using namespace Libraries;
    // A test message still under way ends with the window: its sheet goes, and the socket is let
    // go at once, without waiting on the server, so no answer reaches a closed window.
    if (winSending* sheet = platform::OpenWindow<winSending>()) sheet->Close();
    delete std::exchange(sendTestMail_, nullptr);
    setEmailAddress();
    carrier = popCarriers()->currentText();
    sendSMS = btnTextMe()->Value();
    smsEmail = mobileEmailAddress;
    sendEmail = btnEmailMe()->Value();
    email = fldEMailAddress()->text();
    playSounds = btnSounds()->Value();
    logEverything = btnlogEverything()->Value();
    if (!timerChanged) return;
    scanIntervalModifier = popScanInterval()->currentText();
    scanInterval = platform::Val(fldScanInterval()->text()) * 1000;
    const QString unit = popScanInterval()->currentText();
    if (unit == QStringLiteral("Minutes"))
        scanInterval = scanInterval * 60;
    else if (unit == QStringLiteral("Hours"))
        scanInterval = (scanInterval * 60) * 60;
    if (theTimer) {
        // The interval is kept as computed; the timer gets the period the start-up would give
        // it, so 0, a negative number or one beyond its range never reaches it as such.
        theTimer->setPeriod(periodFromInterval(scanInterval));
        theTimer->Reset();
    }
}

void winPrefs::fldScanInterval_TextChange(QLineEdit*) {
    if (userChanged) timerChanged = true;
}

void winPrefs::popScanInterval_Change(QComboBox*) {
    if (userChanged) timerChanged = true;
}

bool winPrefs::fldScanInterval_KeyDown(QLineEdit* sender, const QString& key) {
    if (platform::Keyboard::CommandKey() && key == QStringLiteral("a")) {
        sender->selectAll();
        return true;
    }
    return false;
}

bool winPrefs::fldEMailAddress_KeyDown(QLineEdit* sender, const QString& key) {
    if (platform::Keyboard::CommandKey() && key == QStringLiteral("a")) sender->selectAll();
    return false;
}

bool winPrefs::fldCellNumber_KeyDown(QLineEdit* sender, const QString& key) {
    bool selectedAll = false;
    if (platform::Keyboard::CommandKey() && key == QStringLiteral("a")) {
        sender->selectAll();
        selectedAll = true;
    }
    // Digits and the editing keys: Backspace, Tab, the four arrows and Delete.
    static const QString allowed = QStringLiteral("0123456789\x08\x09\x1c\x1d\x1e\x1f\x7f");
    if (key.size() == 1 && allowed.contains(key)) return false;
    if (!selectedAll) platform::Beep();
    return true;
}

void winPrefs::btnEmailMe_Action(platform::CheckBox* sender) {
    fldEMailAddress()->setEnabled(sender->Value());
}

void winPrefs::btnTextMe_Action(platform::CheckBox* sender) {
    const bool value = sender->Value();
    lblTextCharges()->setVisible(value);
    fldCellNumber()->setEnabled(value);
    popCarriers()->setEnabled(value);
    btnSendTestMSG()->setEnabled(value);
}

void winPrefs::btnLaunchAtLogin_Action(platform::CheckBox* sender) {
    platform::LoginItems items;
    // Setting the box to what the files already say writes nothing, so the entry keeps the
    // user's own edits; the window sets the box so when it opens.
    if (sender->Value() == isLoginItem(items)) return;
    if (sender->Value()) {
        // On this platform the program file itself stands for the application bundle.
        items.AddFile(platform::FolderItem(QCoreApplication::applicationFilePath().toStdString()));
        return;
    }
    for (int i = 0; i <= items.Count() - 1; ++i)
        if (items.DisplayName(i).contains(kLoginItemName) && items.Remove(i)) break;
}

void winPrefs::btnlogEverything_Action(platform::CheckBox*) {}

void winPrefs::btnSendTestMSG_Action(QPushButton*) {
    setEmailAddress();
    // The account is read anew at every click, as the alert mail reads it.
    const AccountSettings::Mail account = AccountSettings::mail();
    AccountSettings::applyTo(*sendTestMail(), account);

    platform::EmailMessage message;
    message.AddRecipient(mobileEmailAddress);
    message.FromAddress = QStringLiteral("Tarnquill <") + account.from + QStringLiteral(">");
    message.Subject = QStringLiteral("Domain Status Update");
    message.BodyPlainText = QStringLiteral(
        "If you received this message, your software is properly configured to notify you via "
        "SMS.");
    sendTestMail()->Messages.append(message);
    sendTestMail()->SendMail();

    // The socket's answers come from the event loop, after this returns: the sheet is up by
    // then, and while it is, the window takes no click that could start a second test.
    winSending::instance().ShowWithin(*this);
}

void winPrefs::sendTestMail_MessageSent(platform::SMTPSocket*, const platform::EmailMessage&) {
    winSending::instance().Close();
    lblTextCharges()->setText(QStringLiteral("SMS Sent. Check your phone."));
}

// The message boxes below wait in a loop of their own, during which the window may close; nothing
// of the window is touched after them.
void winPrefs::sendTestMail_ServerError(platform::SMTPSocket* sender, int, const QString& reply,
                                        const platform::EmailMessage&) {
    winSending::instance().Close();
    platform::MsgBox(withoutPassword(reply, sender->Password), *this);
}

void winPrefs::sendTestMail_Error(platform::SMTPSocket* sender, const QString& description) {
    winSending::instance().Close();
    platform::MessageDialog dialog;
    dialog.Message = QStringLiteral("The test message could not be sent.");
    dialog.Explanation = withoutPassword(description, sender->Password);
    dialog.ShowModalWithin(*this);
}

void winPrefs::setEmailAddress() {
    if (const Carriers::Carrier* chosen = Carriers::find(popCarriers()->currentText()))
        mobileEmailAddress = fldCellNumber()->text() + QLatin1Char('@') + chosen->gateway;
}
