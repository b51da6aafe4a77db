// The Preferences window as the user meets it: real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>

#include "platform/CheckBox.h"
#include "platform/MessageDialog.h"
#include "platform/SMTPSocket.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/Pictures.h"
#include "support/TestHome.h"
#include "windows/winPrefs.h"

using namespace Libraries;

namespace {
// The settings the window shows, as the globals hold them.
struct Settings {
    // Held in milliseconds: the first-run case below expects this 600000 to open as "10" with
    // Minutes chosen, and a closing edit to be stored back in the same unit.
    double interval = 600000;
    QString unit = QStringLiteral("Minutes");
    QString carrier{};
    QString sms{};
    bool sendSMS = false;
    bool sendEmail = false;
    QString email{};
    bool sounds = true;
    bool logAll = false;

    // Writes every field into the globals the window reads when it opens, so a test calls this
    // before winPrefs::instance(). The fields named carrier, sendSMS, sendEmail and email hide the
    // globals of the same name, so those globals need the Libraries:: prefix.
    void apply() const {
        scanInterval = interval;
        scanIntervalModifier = unit;
        Libraries::carrier = carrier;
        smsEmail = sms;
        Libraries::sendSMS = sendSMS;
        Libraries::sendEmail = sendEmail;
        Libraries::email = email;
        playSounds = sounds;
        logEverything = logAll;
    }
};

// A window that is built but whose Open does not run: the design values as they are made.
class UnopenedPrefs : public winPrefs {
public:
    // Empty on purpose, so the settings are never loaded and the widgets keep what construction
    // gave them.
    void Event_Open() override {}
};

// Closes the window as the user does, through the title bar.
void closeByUser(winPrefs& window) {
    // The cast calls QWidget::close, so a close event goes through the same path as a title-bar
    // click, not through winPrefs's own Close. The posted deferred deletes are then delivered at
    // once, because these tests run no event loop that would deliver them later.
    static_cast<QWidget&>(window).close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Selecting everything first makes the typed keys replace the whole content, as when a user types
// over a selection. With empty text nothing is typed and the old text stays selected.
void typeOver(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Returns the start widget's name, then the name of the focused widget after each Tab, so steps +
// 1 names in all. Each Tab goes to whatever widget has focus at that moment, so the walk follows
// the real focus chain.
QStringList tabWalk(QWidget& window, QWidget* from, int steps) {
    QStringList names{from->objectName()};
    from->setFocus(Qt::OtherFocusReason);
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        names << window.focusWidget()->objectName();
    }
    return names;
}
}  // namespace

TEST(Preferences, IsBuiltWithItsDesignValuesAndNoHandlerRuns) {
    TestHome home;
    // ImplicitInstance with the subclass builds the window without running Event_Open, so
    // everything checked here is what construction alone sets.
    UnopenedPrefs& window = platform::ImplicitInstance<UnopenedPrefs>();

    EXPECT_EQ(window.windowTitle(), "Preferences");
    EXPECT_EQ(window.size(), QSize(419, 245));
    // The minimum size equals the maximum size, so the user cannot resize the window, and there is
    // no maximize button.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint && flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.geometry().center(),
              QGuiApplication::primaryScreen()->availableGeometry().center());

    // Collects names in findChildren order and skips Qt's internal "qt_" children. The expected
    // list therefore checks both which controls exist and their order.
    QStringList names;
    for (const QObject* child : window.findChildren<QObject*>())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith("qt_"))
            names << child->objectName();
    EXPECT_EQ(names, QStringList({"StaticText1", "fldScanInterval", "popScanInterval", "grpNotify",
                                  "btnEmailMe", "fldEMailAddress", "btnTextMe", "popCarriers",
                                  "fldCellNumber", "StaticText2", "btnSendTestMSG", "sendTestMail",
                                  "lblTextCharges", "btnSounds", "btnLaunchAtLogin", "Separator1",
                                  "StaticText3", "btnlogEverything", "Label1"}));

    // Places are from the content corner, also inside the group box; "Send Test" is the window's.
    EXPECT_EQ(window.fldCellNumber()->parentWidget(), window.grpNotify());
    // Mapping the origin to the window gives the place in window coordinates, although the field's
    // parent is the group box.
    EXPECT_EQ(
        QRect(window.fldCellNumber()->mapTo(&window, QPoint()), window.fldCellNumber()->size()),
        QRect(118, 184, 138, 22));
    EXPECT_EQ(window.btnSendTestMSG()->parentWidget(), &window);
    EXPECT_EQ(window.btnSendTestMSG()->geometry(), QRect(268, 184, 105, 20));

    // These design values are "30" with Seconds, while an opened window on first run shows "10"
    // with Minutes. So any value seen after opening comes from Event_Open and not from
    // construction.
    EXPECT_EQ(window.fldScanInterval()->text(), "30");
    EXPECT_EQ(window.popScanInterval()->currentText(), "Seconds");
    EXPECT_EQ(window.popScanInterval()->count(), 3);
    EXPECT_EQ(window.popScanInterval()->itemText(2), "Hours");
    QComboBox* carriers = window.popCarriers();
    // 20 rows, including the headings and the "-" divider at row 10. The divider carries
    // "separator" in the accessible-description role, which marks it as a separator row.
    EXPECT_EQ(carriers->count(), 20);
    EXPECT_EQ(carriers->currentText(), "US Carriers");
    EXPECT_EQ(carriers->itemText(2), "AT&T");
    EXPECT_EQ(carriers->itemText(10), "-");
    EXPECT_EQ(carriers->itemData(10, Qt::AccessibleDescriptionRole), "separator");
    EXPECT_EQ(carriers->itemText(12), "Bell Canada");
    EXPECT_EQ(carriers->itemText(18), "Vodafone Japan");

    for (platform::CheckBox* box : window.findChildren<platform::CheckBox*>())
        EXPECT_FALSE(box->Value()) << box->objectName().toStdString();
    // Every control starts enabled here; the opened window is what disables the notification
    // controls when their boxes are off.
    for (QWidget* control : window.findChildren<QWidget*>())
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    EXPECT_TRUE(window.lblTextCharges()->isHidden());
    EXPECT_EQ(window.lblTextCharges()->text(), "Text charges may apply, check with your carrier.");
    EXPECT_EQ(window.lblTextCharges()->palette().color(QPalette::WindowText), QColor("#931315"));
    EXPECT_EQ(window.Label1()->palette().color(QPalette::WindowText), QColor("#434343"));
    EXPECT_EQ(window.Label1()->font(), platform::SmallSystemFont());
    EXPECT_EQ(window.StaticText3()->font(), platform::SystemFont());
    EXPECT_EQ(window.btnlogEverything()->toolTip(),
              "By default, only domain errors are logged. Enable this option to log every scan.");
    // Exactly one control, btnlogEverything, is expected to have a tooltip.
    QStringList withHelpTag;
    for (const QWidget* control : window.findChildren<QWidget*>())
        if (!control->toolTip().isEmpty()) withHelpTag << control->objectName();
    EXPECT_EQ(withHelpTag, QStringList({"btnlogEverything"}));

    // The SMTP socket is a child of the window, and its server details stay empty, with port 0, at
    // construction.
    platform::SMTPSocket* socket = window.sendTestMail();
    EXPECT_EQ(socket->parent(), &window);
    EXPECT_TRUE(socket->Address.isEmpty() && socket->Username.isEmpty() &&
                socket->Password.isEmpty());
    EXPECT_EQ(socket->Port, 0);

    // The focus starts in the interval field and Tab goes by tab index, "Send Test" last.
    EXPECT_EQ(window.focusWidget(), window.fldScanInterval());
    // The walk starts at btnLaunchAtLogin so that it shows the wrap: 11 Tabs pass through the ten
    // other controls and come back to it. The labels, group box and separator are never focused.
    EXPECT_EQ(
        tabWalk(window, window.btnLaunchAtLogin(), 11),
        QStringList({"btnLaunchAtLogin", "btnlogEverything", "fldScanInterval", "popScanInterval",
                     "btnSounds", "btnEmailMe", "fldEMailAddress", "btnTextMe", "popCarriers",
                     "fldCellNumber", "btnSendTestMSG", "btnLaunchAtLogin"}));
    // Closes through the window's own Close, not the user path, before the next test builds its
    // own window.
    window.Close();
}

TEST(Preferences, TheCarrierDividerShowsAsALineAlone) {
    TestHome home;
    UnopenedPrefs& window = platform::ImplicitInstance<UnopenedPrefs>();
    QComboBox* carriers = window.popCarriers();
    // The popup must be shown so the view has geometry and rows to grab.
    carriers->showPopup();
    QAbstractItemView* view = carriers->view();
    // The row is clipped to the viewport so that only its visible pixels are grabbed; an empty
    // result means the divider row is not visible at all.
    const QRect row = view->visualRect(carriers->model()->index(10, 0)) & view->viewport()->rect();
    ASSERT_FALSE(row.isEmpty());
    const QImage image = view->viewport()->grab(row).toImage();
    carriers->hidePopup();

    // What differs from the row's background is one solid band: the line, and no text beside it.
    const QRgb background = image.pixel(0, 0);
    QRect drawn;
    // Grows one rectangle around every pixel that differs from the background, according to
    // looksAlike.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!looksAlike(image.pixel(x, y), background)) drawn |= QRect(x, y, 1, 1);
    ASSERT_FALSE(drawn.isEmpty());
    // Counts background pixels inside that rectangle. Text leaves gaps between and inside its
    // glyphs, and a solid line leaves none.
    int gaps = 0;
    for (int y = drawn.top(); y <= drawn.bottom(); ++y)
        for (int x = drawn.left(); x <= drawn.right(); ++x)
            if (looksAlike(image.pixel(x, y), background)) ++gaps;
    EXPECT_EQ(gaps, 0) << "drawn at " << drawn.x() << "," << drawn.y() << " " << drawn.width()
                       << "x" << drawn.height() << " in a row of " << row.width() << "x"
                       << row.height();
    // At most 2 pixels high and at least half the row wide: a line, not a short glyph.
    EXPECT_LE(drawn.height(), 2);
    EXPECT_GE(drawn.width(), row.width() / 2);
    // The item text stays "-"; only the drawing changes.
    EXPECT_EQ(carriers->itemText(10), "-");
    window.Close();
}

TEST(Preferences, OpeningShowsTheSettings) {
    // Each case gives the settings and what the opened window must show: the interval field's
    // text, the unit row (0 Seconds, 1 Minutes, 2 Hours) and the carrier row and cell text.
    struct Case {
        const char* name;
        Settings settings;
        // Worked examples: 90000 ms in Minutes shows 1.5, 5400000 ms in Hours shows 1.5, and 250
        // ms in Seconds shows 0.25. An unknown or differently cased unit leaves the design "30"
        // with Seconds.
        QString field;
        int unitRow;
        // Only an exact, case-sensitive name of a real carrier selects its row. A heading, the
        // divider or "verizon" leaves row 0.
        int carrierRow;
        // The cell text is the stored address up to its first "@", or all of it when there is
        // none, and any letters in it are kept.
        QString cell;
    } cases[] = {
        {"first run", {}, "10", 1, 0, ""},
        {"seconds", {.interval = 30000, .unit = "Seconds"}, "30", 0, 0, ""},
        {"a fraction of minutes", {.interval = 90000}, "1.5", 1, 0, ""},
        {"hours", {.interval = 5400000, .unit = "Hours"}, "1.5", 2, 0, ""},
        {"a quarter second", {.interval = 250, .unit = "Seconds"}, "0.25", 0, 0, ""},
        {"an unknown unit", {.interval = 7200000, .unit = "Days"}, "30", 0, 0, ""},
        {"a unit in other letter case", {.unit = "minutes"}, "30", 0, 0, ""},
        {"Verizon",
         {.carrier = "Verizon", .sms = "5551234567@vtext.com"},
         "10",
         1,
         8,
         "5551234567"},
        {"AT&T", {.carrier = "AT&T", .sms = "5551234567@txt.att.net"}, "10", 1, 2, "5551234567"},
        {"Bell Canada", {.carrier = "Bell Canada"}, "10", 1, 12, ""},
        {"Vodafone Japan", {.carrier = "Vodafone Japan"}, "10", 1, 18, ""},
        {"Vodafone Spain", {.carrier = "Vodafone Spain"}, "10", 1, 19, ""},
        {"a heading", {.carrier = "International Carriers"}, "10", 1, 0, ""},
        {"the divider", {.carrier = "-"}, "10", 1, 0, ""},
        {"another letter case", {.carrier = "verizon"}, "10", 1, 0, ""},
        {"an address without @", {.sms = "5551234567"}, "10", 1, 0, "5551234567"},
        {"two @", {.sms = "555@a@b"}, "10", 1, 0, "555"},
        {"a stored number with letters", {.sms = "555abc@vtext.com"}, "10", 1, 0, "555abc"},
    };
    TestHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings must be in the globals before instance(), because the window reads them
        // when it opens.
        c.settings.apply();
        winPrefs& window = winPrefs::instance();
        EXPECT_EQ(window.fldScanInterval()->text(), c.field);
        // When it opens, the window selects the whole interval field, so the selected text equals
        // the field's text.
        EXPECT_EQ(window.fldScanInterval()->selectedText(), c.field);
        EXPECT_EQ(window.popScanInterval()->currentIndex(), c.unitRow);
        EXPECT_EQ(window.popCarriers()->currentIndex(), c.carrierRow);
        EXPECT_EQ(window.fldCellNumber()->text(), c.cell);
        // Each case closes the window so that the next instance() opens it again with the new
        // settings.
        window.Close();
    }
}

TEST(Preferences, OpeningSetsTheBoxesAndTheirRulesHoldFromTheStart) {
    TestHome home;
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        // Every flag has the same value, so this shows only that each box follows its setting and
        // that the dependent controls follow too. Which box drives which controls is shown in the
        // test that follows.
        Settings{
            .sendSMS = on, .sendEmail = on, .email = "me@example.org", .sounds = on, .logAll = on}
            .apply();
        winPrefs& window = winPrefs::instance();
        EXPECT_EQ(window.btnTextMe()->Value(), on);
        EXPECT_EQ(window.btnEmailMe()->Value(), on);
        EXPECT_EQ(window.btnSounds()->Value(), on);
        EXPECT_EQ(window.btnlogEverything()->Value(), on);
        EXPECT_EQ(window.fldEMailAddress()->text(), "me@example.org");
        EXPECT_EQ(window.fldEMailAddress()->isEnabled(), on);
        EXPECT_EQ(window.fldCellNumber()->isEnabled(), on);
        EXPECT_EQ(window.popCarriers()->isEnabled(), on);
        EXPECT_EQ(window.btnSendTestMSG()->isEnabled(), on);
        // isVisible is used here because the opened window is shown, so the label's own hidden
        // flag decides it.
        EXPECT_EQ(window.lblTextCharges()->isVisible(), on);
        window.Close();
    }
}

TEST(Preferences, TextMeAndEmailMeGovernTheirControls) {
    TestHome home;
    Settings{}.apply();
    winPrefs& window = winPrefs::instance();

    // Text Me enables only the SMS controls: the email field stays disabled, and the StaticText2
    // label stays enabled either way.
    QTest::mouseClick(window.btnTextMe(), Qt::LeftButton);
    EXPECT_TRUE(window.fldCellNumber()->isEnabled() && window.popCarriers()->isEnabled() &&
                window.btnSendTestMSG()->isEnabled() && window.lblTextCharges()->isVisible());
    EXPECT_FALSE(window.fldEMailAddress()->isEnabled());
    EXPECT_TRUE(window.StaticText2()->isEnabled());

    // Space on the focused box toggles it like a click, turning every SMS control off again.
    QTest::keyClick(window.btnTextMe(), Qt::Key_Space);
    EXPECT_FALSE(window.fldCellNumber()->isEnabled() || window.popCarriers()->isEnabled() ||
                 window.btnSendTestMSG()->isEnabled() || window.lblTextCharges()->isVisible());

    QTest::mouseClick(window.btnEmailMe(), Qt::LeftButton);
    EXPECT_TRUE(window.fldEMailAddress()->isEnabled());
    EXPECT_FALSE(window.fldCellNumber()->isEnabled());
    window.Close();
}

TEST(Preferences, ClosingStoresTheIntervalOnlyWhenTheUserChangedIt) {
    // These lambdas move the unit popup one row with the arrow keys, as a user would.
    const auto down = [](QComboBox* popup) { QTest::keyClick(popup, Qt::Key_Down); };
    const auto up = [](QComboBox* popup) { QTest::keyClick(popup, Qt::Key_Up); };
    struct Case {
        const char* name;
        Settings settings;
        std::function<void(winPrefs&)> edit;
        // The expected stored value in milliseconds, traced from the field text times the chosen
        // unit: 10 after moving down to Hours gives 36000000, and 1.5 after moving up from Hours
        // to Minutes gives 90000.
        double interval;
        // The unknown unit "Days" opens on Seconds, so typing 45 stores 45000 with "Seconds". Left
        // untouched, the stored 1234 and "Days" both stay.
        QString unit;
        // Typing the same number, or moving away from a unit and back, still counts as a change
        // and restarts the timer. A result of 0, -5000 or 0.4 ms gives a 30000 period, and
        // 60000000000 is clamped to 2147483647.
        int period;  // 0: the timer is left alone
    } cases[] = {
        {"1.5 minutes",
         {},
         [](winPrefs& w) { typeOver(w.fldScanInterval(), "1.5"); },
         90000,
         "Minutes",
         90000},
        {"only the unit, to hours",
         {},
         [&](winPrefs& w) { down(w.popScanInterval()); },
         36000000,
         "Hours",
         36000000},
        {"2.5 seconds",
         {.interval = 30000, .unit = "Seconds"},
         [](winPrefs& w) { typeOver(w.fldScanInterval(), "2.5"); },
         2500,
         "Seconds",
         2500},
        {"hours to minutes",
         {.interval = 5400000, .unit = "Hours"},
         [&](winPrefs& w) { up(w.popScanInterval()); },
         90000,
         "Minutes",
         90000},
        {"the same number again",
         {},
         [](winPrefs& w) { typeOver(w.fldScanInterval(), "10"); },
         600000,
         "Minutes",
         600000},
        {"away and back to the unit",
         {},
         [&](winPrefs& w) {
             down(w.popScanInterval());
             up(w.popScanInterval());
         },
         600000,
         "Minutes",
         600000},
        {"no number",
         {},
         [](winPrefs& w) { typeOver(w.fldScanInterval(), "soon"); },
         0,
         "Minutes",
         30000},
        {"a negative number",
         {.interval = 30000, .unit = "Seconds"},
         [](winPrefs& w) { typeOver(w.fldScanInterval(), "-5"); },
         -5000,
         "Seconds",
         30000},
        {"below a millisecond",
         {.interval = 30000, .unit = "Seconds"},
         [](winPrefs& w) { typeOver(w.fldScanInterval(), "0.0004"); },
         0.4,
         "Seconds",
         30000},
        {"beyond 32 bits",
         {},
         [](winPrefs& w) { typeOver(w.fldScanInterval(), "1000000"); },
         60000000000.0,
         "Minutes",
         2147483647},
        {"an unknown unit, number typed",
         {.interval = 1234, .unit = "Days"},
         [](winPrefs& w) { typeOver(w.fldScanInterval(), "45"); },
         45000,
         "Seconds",
         45000},
        {"untouched", {}, [](winPrefs&) {}, 600000, "Minutes", 0},
        {"an unknown unit, untouched",
         {.interval = 1234, .unit = "Days"},
         [](winPrefs&) {},
         1234,
         "Days",
         0},
    };
    TestHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.settings.apply();
        // The timer is local and is published through theTimer so that the close can reach it. The
        // pointer is cleared at the end of each loop before the timer is destroyed.
        tmrScan timer;
        theTimer = &timer;
        // The timer starts with the period of the stored interval and repeats, as it would while
        // scanning.
        timer.setPeriod(periodFromInterval(c.settings.interval));
        timer.setMode(platform::Timer::ModeMultiple);
        winPrefs& window = winPrefs::instance();
        c.edit(window);
        // The 50 ms wait lets the countdown run, so a restart shows up as remainingTime jumping
        // back up.
        QTest::qWait(50);
        const int remainingBefore = timer.remainingTime();
        const int periodBefore = timer.Period();
        closeByUser(window);
        EXPECT_EQ(scanInterval, c.interval);
        EXPECT_EQ(scanIntervalModifier, c.unit);
        // Untouched: same period, and the remaining time has not been reset.
        if (c.period == 0) {
            EXPECT_EQ(timer.Period(), periodBefore);
            EXPECT_LE(timer.remainingTime(), remainingBefore);
        } else {
            // The countdown starts again from the close with the new period.
            EXPECT_EQ(timer.Period(), c.period);
            // A fresh countdown has almost the whole new period left; the 30 ms leaves room for
            // the time between the close and this check.
            EXPECT_GT(timer.remainingTime(), c.period - 30);
        }
        theTimer = nullptr;
    }
}

TEST(Preferences, ClosingBuildsTheSmsAddressFromTheChosenCarrier) {
    struct Case {
        const char* name;
        QString storedSms;
        int carrierRow;
        QString typed;
        QString sms;
        QString carrier;
    } cases[] = {
        {"Verizon", "", 8, "5551234567", "5551234567@vtext.com", "Verizon"},
        {"Vodafone Japan", "", 18, "5551234567", "5551234567@c.vodafone.ne.jp", "Vodafone Japan"},
        {"AT&T", "", 2, "5551234567", "5551234567@txt.att.net", "AT&T"},
        {"no number", "", 8, "", "@vtext.com", "Verizon"},
        {"a heading keeps the stored address", "5550000000@vtext.com", 11, "5551234567",
         "5550000000@vtext.com", "International Carriers"},
        {"US Carriers with nothing stored", "", 0, "5551234567", "", "US Carriers"},
    };
    TestHome home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With Text Me on, the cell field and carrier popup are enabled, so the edits below reach
        // them.
        Settings{.sms = c.storedSms, .sendSMS = true}.apply();
        winPrefs& window = winPrefs::instance();
        window.popCarriers()->setCurrentIndex(c.carrierRow);
        typeOver(window.fldCellNumber(), c.typed);
        // Typing nothing leaves the old text selected, so Backspace is needed to delete it and
        // leave the field empty.
        if (c.typed.isEmpty()) QTest::keyClick(window.fldCellNumber(), Qt::Key_Backspace);
        closeByUser(window);
        EXPECT_EQ(smsEmail, c.sms);
        EXPECT_EQ(carrier, c.carrier);
    }
}

TEST(Preferences, WhatClosingStoredComesBackAtTheNextOpening) {
    TestHome home;
    Settings{}.apply();
    winPrefs& first = winPrefs::instance();
    QTest::mouseClick(first.btnTextMe(), Qt::LeftButton);
    // The boxes are clicked before typing, because the email and cell fields accept text only once
    // their boxes have enabled them.
    QTest::mouseClick(first.btnEmailMe(), Qt::LeftButton);
    // Sounds starts on, so this click turns it off and playSounds is expected to be false.
    QTest::mouseClick(first.btnSounds(), Qt::LeftButton);
    QTest::mouseClick(first.btnlogEverything(), Qt::LeftButton);
    QTest::keyClicks(first.fldEMailAddress(), "me@example.org");
    first.popCarriers()->setCurrentIndex(8);
    QTest::keyClicks(first.fldCellNumber(), "5551234567");
    closeByUser(first);
    EXPECT_TRUE(sendSMS && sendEmail && logEverything);
    EXPECT_FALSE(playSounds);
    EXPECT_EQ(email, "me@example.org");

    // A fresh opening reads what the close stored, including the carrier and the number split back
    // out of the address.
    winPrefs& second = winPrefs::instance();
    EXPECT_EQ(second.popCarriers()->currentText(), "Verizon");
    EXPECT_EQ(second.fldCellNumber()->text(), "5551234567");
    EXPECT_TRUE(second.btnTextMe()->Value() && second.btnEmailMe()->Value() &&
                second.btnlogEverything()->Value());
    EXPECT_FALSE(second.btnSounds()->Value());
    second.Close();
}

TEST(Preferences, TheCellNumberTakesDigitsAndEditingKeysOnly) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Each case starts from "123" with the cursor after the 2. So 5 inserts there to give
        // "1253", Backspace takes the 2 to give "13", and Delete takes the 3 to give "12".
        QString text;  // in the field afterwards, from "123" with the cursor after the 2
        bool beeps;
        // Only Ctrl+A selects the text. Letters, punctuation, Ctrl+V, Ctrl+C, Return, Escape and
        // Home are refused with a single beep, while the arrow keys and Tab pass without one.
        bool selectsAll;
    } cases[] = {
        {Qt::Key_5, Qt::NoModifier, "1253", false, false},
        {Qt::Key_Backspace, Qt::NoModifier, "13", false, false},
        {Qt::Key_Delete, Qt::NoModifier, "12", false, false},
        {Qt::Key_Left, Qt::NoModifier, "123", false, false},
        {Qt::Key_Right, Qt::NoModifier, "123", false, false},
        {Qt::Key_Up, Qt::NoModifier, "123", false, false},
        {Qt::Key_Down, Qt::NoModifier, "123", false, false},
        {Qt::Key_Tab, Qt::NoModifier, "123", false, false},
        {Qt::Key_A, Qt::ControlModifier, "123", false, true},
        {Qt::Key_A, Qt::NoModifier, "123", true, false},
        {Qt::Key_A, Qt::ShiftModifier, "123", true, false},
        {Qt::Key_V, Qt::ControlModifier, "123", true, false},
        {Qt::Key_C, Qt::ControlModifier, "123", true, false},
        {Qt::Key_Period, Qt::NoModifier, "123", true, false},
        {Qt::Key_Space, Qt::NoModifier, "123", true, false},
        {Qt::Key_Return, Qt::NoModifier, "123", true, false},
        {Qt::Key_Escape, Qt::NoModifier, "123", true, false},
        {Qt::Key_Home, Qt::NoModifier, "123", true, false},
    };
    TestHome home;
    // With "999" on the clipboard, an accepted Ctrl+V would change the text, so the unchanged
    // "123" shows the key was refused.
    QGuiApplication::clipboard()->setText("999");
    Settings{.sendSMS = true}.apply();
    winPrefs& window = winPrefs::instance();
    QLineEdit* field = window.fldCellNumber();
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString());
        field->setText("123");
        field->setCursorPosition(2);
        // The count is read before each key, so each case checks exactly one beep or none.
        const int beeps = platform::BeepCount();
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(field->text(), c.text);
        EXPECT_EQ(platform::BeepCount() - beeps, c.beeps ? 1 : 0);
        EXPECT_EQ(field->selectedText(), c.selectsAll ? "123" : "");
    }
    window.Close();
}

// Routes by which text enters a field without its key filter seeing a typed key. The middle
// click needs a selection clipboard, which only a real X display has (prefs_paste_x11_test).
TEST(Preferences, TextThatIsNotTypedBringsOnlyItsDigitsIntoTheCellNumber) {
    // Letters, a space, a tab and a newline around the digits 1, 2 and 3. After filtering, only
    // "123" is inserted after the stored "555".
    const QString pasted = QStringLiteral("a1b2 c\t3\n");
    struct Case {
        const char* name;
        std::function<void(QLineEdit*)> enter;
    } cases[] = {
        {"Shift+Insert",
         [](QLineEdit* field) { QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier); }},
        {"the context menu's Paste",
         [](QLineEdit* field) {
             // The test expects the menu to still be open as the active popup once the event
             // returns, and it looks for Paste by its "&Paste" mnemonic text.
             QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                     field->mapToGlobal(QPoint(5, 5)));
             QApplication::sendEvent(field, &event);
             auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
             ASSERT_NE(menu, nullptr);
             QAction* paste = nullptr;
             for (QAction* action : menu->actions())
                 if (action->text().startsWith("&Paste")) paste = action;
             ASSERT_NE(paste, nullptr);
             paste->trigger();
             // The menu is closed so that it does not stay as the active popup for later cases.
             menu->close();
         }},
        {"a drop",
         [pasted](QLineEdit* field) {
             // A drop reaches only the widget that took the drag when it entered.
             QMimeData data;
             data.setText(pasted);
             // The drop point is near the right end of the field, so the drop inserts after "555"
             // like the other routes.
             const QPoint end(field->width() - 3, 5);
             QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(field, &enter);
             QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(field, &drop);
         }},
        {"an input method",
         [pasted](QLineEdit* field) {
             // An input method can commit text directly without any key events, so this route also
             // has to be filtered.
             QInputMethodEvent event;
             event.setCommitString(pasted);
             QApplication::sendEvent(field, &event);
         }},
        {"paste()", [](QLineEdit* field) { field->paste(); }},
        {"insert()", [pasted](QLineEdit* field) { field->insert(pasted); }},
    };
    TestHome home;
    QGuiApplication::clipboard()->setText(pasted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings{.carrier = "Verizon", .sms = "555@vtext.com", .sendSMS = true}.apply();
        winPrefs& window = winPrefs::instance();
        QLineEdit* field = window.fldCellNumber();
        // Moves the cursor to the end without selecting, so every route appends after "555".
        field->end(false);
        c.enter(field);
        EXPECT_EQ(field->text(), "555123");
        // The cursor ends at 6, just after the three inserted digits.
        EXPECT_EQ(field->cursorPosition(), 6);
        closeByUser(window);
        // The close joins the filtered number with Verizon's domain.
        EXPECT_EQ(smsEmail, "555123@vtext.com");
    }

    // Over a selection, and beside letters the settings held, which stay.
    Settings{.carrier = "Verizon", .sms = "55x5@vtext.com", .sendSMS = true}.apply();
    winPrefs& window = winPrefs::instance();
    QLineEdit* field = window.fldCellNumber();
    // Selects the "5" at index 3 of "55x5". Shift+Insert replaces it with the filtered "123", and
    // the stored letter x stays because only incoming text is filtered.
    field->setSelection(3, 1);
    QTest::keyClick(field, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(field->text(), "55x123");
    // Editing keys still work next to the kept letter: Backspace removes the final 3.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "55x12");
    window.Close();
}

TEST(Preferences, ControlASelectsAllInTheOtherFieldsWhichTakeAnyText) {
    TestHome home;
    // Email Me is on, so the email field is enabled and takes keys.
    Settings{.sendEmail = true, .email = "me@example.org"}.apply();
    winPrefs& window = winPrefs::instance();
    const int beeps = platform::BeepCount();
    for (QLineEdit* field : {window.fldScanInterval(), window.fldEMailAddress()}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // The cursor is put at 0 with nothing selected, so any selection afterwards must come from
        // Ctrl+A.
        field->setCursorPosition(0);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(field->selectedText(), field->text());
        // Clearing the selection makes "x;" append rather than replace, showing that these fields
        // accept letters and punctuation.
        field->end(false);
        QTest::keyClicks(field, "x;");
        EXPECT_TRUE(field->text().endsWith("x;"));
    }
    // The count is compared once after both fields, so neither Ctrl+A nor the typed text beeped.
    EXPECT_EQ(platform::BeepCount(), beeps);
    window.Close();
}
