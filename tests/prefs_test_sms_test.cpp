// "Send Test" in the Preferences window, against a real SMTP server on 127.0.0.1 that requires a
// login, with the Sending sheet over the window while the message goes out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "platform/CheckBox.h"
#include "platform/SMTPSocket.h"
#include "scanner/AccountSettings.h"
#include "scanner/Libraries.h"
#include "support/ScannerHarness.h"
#include "support/SmtpTestServer.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"
#include "windows/WindowAccess.h"
#include "windows/winPrefs.h"
#include "windows/winSending.h"

// Readable failure output for Qt texts.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace std::chrono_literals;
using Mode = SmtpTestServer::Mode;

namespace {
const QString kUser = QStringLiteral("tarq-sender");
const QString kPassword = QStringLiteral("Pw-5551234567-secret");
const QString kSmsAddress = QStringLiteral("5551234567@vtext.com");
const QString kChargesNotice = QStringLiteral("Text charges may apply, check with your carrier.");
const QString kSentNotice = QStringLiteral("SMS Sent. Check your phone.");
const QByteArray kBody =
    "If you received this message, your software is properly configured to notify you via SMS.";

SmtpTestServer::Options loginRequired(Mode mode) {
    SmtpTestServer::Options options;
    options.mode = mode;
    options.user = kUser;
    options.password = kPassword;
    options.refusedRecipient = kSmsAddress;
    return options;
}

// A server that takes the message and holds its answer for a while, as a slow one does.
SmtpTestServer::Options slowToAnswer() {
    SmtpTestServer::Options options = loginRequired(Mode::Accept);
    options.holdReplyMs = 1500;
    return options;
}

// The sending account, pointing at `port` on 127.0.0.1.
void useAccount(const TestHome& home, quint16 port) {
    writeAccountFile(home, TestAccount{port, kUser, kPassword});
}

// SMS alerts on, "Email Me" on with an address of its own: the test goes to the SMS address only.
void storeAlertSettings(const QString& storedSmsAddress = {}, const QString& storedCarrier = {}) {
    using namespace Libraries;
    scanInterval = 600000;
    scanIntervalModifier = QStringLiteral("Minutes");
    sendSMS = true;
    smsEmail = storedSmsAddress;
    carrier = storedCarrier;
    sendEmail = true;
    email = QStringLiteral("owner@mail.test");
}

void enterVerizonNumber(winPrefs& window) {
    window.popCarriers()->setCurrentIndex(window.popCarriers()->findText("Verizon"));
    window.fldCellNumber()->setText(QStringLiteral("5551234567"));
}

winSending* sheet() {
    return platform::OpenWindow<winSending>();
}

bool sheetIsUp() {
    return sheet() && sheet()->isVisible();
}

QPoint centreInWindow(QWidget* control) {
    return control->mapTo(control->window(), control->rect().center());
}

// A click and a key as the user gives them, through the window system, where a modal sheet
// stops them. Answers whether the window took them: the box toggled, the digit typed.
bool windowTakesInput(winPrefs& window) {
    const bool before = window.btnEmailMe()->Value();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      centreInWindow(window.btnEmailMe()));
    const bool clicked = window.btnEmailMe()->Value() != before;
    if (clicked) window.btnEmailMe()->setValue(before);

    const QString number = window.fldCellNumber()->text();
    window.fldCellNumber()->setFocus();
    QTest::keyClick(window.windowHandle(), Qt::Key_9);
    const bool typed = window.fldCellNumber()->text() != number;
    if (typed) window.fldCellNumber()->setText(number);
    return clicked || typed;
}

void clickSendTest(winPrefs& window) {
    QTest::mouseClick(window.btnSendTestMSG(), Qt::LeftButton);
}

bool nothingModalIsUp() {
    return QApplication::activeModalWidget() == nullptr;
}

class TestSms : public ::testing::Test {
protected:
    ~TestSms() override {
        if (winPrefs* window = platform::OpenWindow<winPrefs>()) window->Close();
        letDeferredDeletesRun();
    }

    // The window with SMS alerts on, the account pointing at `port` and a Verizon number typed.
    winPrefs& readyToSend(quint16 port) {
        useAccount(home, port);
        storeAlertSettings();
        winPrefs& window = winPrefs::instance();
        enterVerizonNumber(window);
        return window;
    }

    TestHome home;
};
}  // namespace

TEST_F(TestSms, OneMessageToTheSmsAddressAloneWhileTheSheetHoldsTheWindow) {
    SmtpTestServer server(slowToAnswer());
    ASSERT_TRUE(server.isRunning());
    winPrefs& window = readyToSend(server.port());

    clickSendTest(window);
    // The sheet is up before any answer can come.
    ASSERT_TRUE(sheetIsUp());
    winSending* shown = sheet();
    EXPECT_EQ(shown->parentWidget(), &window);
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(shown->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(QApplication::activeModalWidget(), shown);

    // While the server holds its reply, the sheet stays and the window takes no input.
    ASSERT_TRUE(waitUntil([&] { return server.dataReceived() == 1; }));
    EXPECT_TRUE(sheetIsUp());
    EXPECT_FALSE(windowTakesInput(window));
    EXPECT_EQ(window.lblTextCharges()->text(), kChargesNotice);

    ASSERT_TRUE(waitUntil([&] { return window.lblTextCharges()->text() == kSentNotice; }));
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_TRUE(nothingModalIsUp());
    EXPECT_TRUE(windowTakesInput(window));

    waitUntil([&] { return server.messages().size() > 1; }, 300);
    ASSERT_EQ(server.messages().size(), 1);
    const SmtpTestServer::Message m = server.messages().first();
    EXPECT_EQ(m.recipients, QStringList{kSmsAddress});
    EXPECT_EQ(m.headers.value("To"), kSmsAddress);
    EXPECT_EQ(m.mailFrom, "noreply@tarq.test");
    EXPECT_EQ(m.headers.value("From"), "Tarnquill <noreply@tarq.test>");
    EXPECT_EQ(m.headers.value("Subject"), "Domain Status Update");
    // No line end of the message's own: the one before the closing dot is the transport's.
    EXPECT_EQ(m.body(), kBody + "\r\n");
    ASSERT_EQ(server.logins().size(), 1);
    EXPECT_TRUE(server.logins().first().accepted);
    EXPECT_EQ(server.logins().first().login, kUser);
}

TEST_F(TestSms, TheWindowManagerCannotTakeTheSheetAwayWhileTheMessageGoesOut) {
    SmtpTestServer server(slowToAnswer());
    ASSERT_TRUE(server.isRunning());
    winPrefs& window = readyToSend(server.port());

    clickSendTest(window);
    ASSERT_TRUE(waitUntil([&] { return server.dataReceived() == 1; }));
    sheet()->windowHandle()->close();
    EXPECT_TRUE(sheetIsUp());
    EXPECT_FALSE(windowTakesInput(window));
    // So "Send Test" cannot be clicked again for a second message meanwhile.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      centreInWindow(window.btnSendTestMSG()));

    ASSERT_TRUE(waitUntil([&] { return window.lblTextCharges()->text() == kSentNotice; }));
    EXPECT_EQ(sheet(), nullptr);
    // No second message waits behind the first.
    EXPECT_FALSE(window.sendTestMail()->IsSending());
    EXPECT_EQ(server.messages().size(), 1);
}

TEST_F(TestSms, TwoTestsInARowEachUnderItsOwnSheetAndTheAccountReadAtEachClick) {
    SmtpTestServer first(loginRequired(Mode::Accept));
    SmtpTestServer second(loginRequired(Mode::Accept));
    ASSERT_TRUE(first.isRunning() && second.isRunning());
    useAccount(home, first.port());
    // The carrier row is a heading: the test goes to the address the window opened with.
    storeAlertSettings(QStringLiteral("5559876543@vtext.com"), QString());
    winPrefs& window = winPrefs::instance();
    window.fldCellNumber()->setText(QStringLiteral("5551111111"));

    clickSendTest(window);
    EXPECT_TRUE(sheetIsUp());
    ASSERT_TRUE(waitUntil([] { return !sheetIsUp(); }));
    EXPECT_EQ(window.lblTextCharges()->text(), kSentNotice);

    useAccount(home, second.port());
    enterVerizonNumber(window);
    clickSendTest(window);
    EXPECT_TRUE(sheetIsUp());
    ASSERT_TRUE(waitUntil([&] { return !sheetIsUp() && second.messages().size() == 1; }));

    ASSERT_EQ(first.messages().size(), 1);
    EXPECT_EQ(first.messages().first().recipients, QStringList{"5559876543@vtext.com"});
    EXPECT_EQ(second.messages().first().recipients, QStringList{kSmsAddress});
}

TEST_F(TestSms, TheSheetIsABusyBarOverOneBoldLine) {
    storeAlertSettings();
    winSending& sending = winSending::instance();
    EXPECT_EQ(&sending, &winSending::instance());
    EXPECT_FALSE(sending.isVisible());  // it waits to be shown within its window
    EXPECT_EQ(sending.size(), QSize(312, 76));
    EXPECT_EQ(sending.ProgressBar1()->geometry(), QRect(20, 14, 272, 20));
    EXPECT_EQ(sending.ProgressBar1()->minimum(), 0);
    EXPECT_EQ(sending.ProgressBar1()->maximum(), 0);
    QLabel* label = sending.StaticText1();
    EXPECT_EQ(label->geometry(), QRect(20, 36, 279, 20));
    EXPECT_EQ(label->text(), "Sending Text Message to Your Phone...");
    EXPECT_TRUE(label->font().bold());
    EXPECT_FALSE(label->font().italic() || label->font().underline());
    EXPECT_EQ(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));

    winPrefs& window = winPrefs::instance();
    sending.ShowWithin(window);
    // At the top centre of the window's content.
    EXPECT_EQ(sending.mapToGlobal(QPoint(0, 0)),
              window.mapToGlobal(QPoint((window.width() - sending.width()) / 2, 0)));
    sending.Close();
    // Closing it when none is open leaves none open.
    winSending::instance().Close();
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(TestSms, ARefusalClosesTheSheetAndShowsTheServersReplyWithItsCode) {
    const struct Case {
        const char* name;
        Mode mode;
        QString reply;
    } cases[] = {
        {"recipient", Mode::RefuseRecipient,
         "550 5.1.1 <5551234567@vtext.com>: Recipient address rejected: no such user"},
        {"login", Mode::RefuseLogin, "535 5.7.8 Authentication credentials invalid"},
        {"data", Mode::RefuseData, "554 5.6.0 Message refused: content rejected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(loginRequired(c.mode));
        ASSERT_TRUE(server.isRunning());
        winPrefs& window = readyToSend(server.port());
        StderrCapture stderrText(home.home() + "/stderr.txt");

        const auto box = answerNextDialog("OK", &window);
        clickSendTest(window);
        EXPECT_TRUE(sheetIsUp());
        ASSERT_TRUE(waitUntil([&] { return box->shown && nothingModalIsUp(); }, 8000));

        EXPECT_EQ(box->message, c.reply);
        EXPECT_EQ(box->explanation, "");
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(window.lblTextCharges()->text(), kChargesNotice);
        EXPECT_TRUE(windowTakesInput(window));
        // The password goes nowhere but to the server.
        EXPECT_FALSE(box->message.contains(kPassword));
        EXPECT_FALSE(stderrText.finish().contains(kPassword.toUtf8()));
        EXPECT_FALSE(QFile::exists(home.preferencesFile(Libraries::kLogFileName)));
        EXPECT_TRUE(server.messages().isEmpty());
        window.Close();
        letDeferredDeletesRun();
    }
}

TEST_F(TestSms, NoServerOrASilentOneClosesTheSheetAndSaysWhy) {
    const struct Case {
        const char* name;
        std::optional<Mode> server;  // none: nothing listens
        bool recipient;
        QString reason;
    } cases[] = {
        {"nothing listens", std::nullopt, true, "127.0.0.1:"},
        {"silent server", Mode::Silent, true, "no progress"},
        {"no SMS address yet", Mode::Accept, false, "an address is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SmtpTestServer> server;
        if (c.server) server.emplace(loginRequired(*c.server));
        const quint16 port = server ? server->port() : closedLoopbackPort();
        ASSERT_NE(port, 0);
        useAccount(home, port);
        storeAlertSettings();
        winPrefs& window = winPrefs::instance();
        if (c.recipient) enterVerizonNumber(window);
        window.sendTestMail()->setNoProgressLimit(1000ms);

        const auto box = answerNextDialog("OK", &window);
        clickSendTest(window);
        EXPECT_TRUE(sheetIsUp());
        ASSERT_TRUE(waitUntil([&] { return box->shown && nothingModalIsUp(); }, 8000));

        EXPECT_EQ(box->message, "The test message could not be sent.");
        EXPECT_TRUE(box->explanation.contains(c.reason)) << box->explanation.toStdString();
        if (c.recipient) {
            EXPECT_TRUE(box->explanation.contains(QStringLiteral("127.0.0.1:%1").arg(port)));
        }
        EXPECT_FALSE(box->explanation.contains(kPassword));
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(window.lblTextCharges()->text(), kChargesNotice);
        EXPECT_TRUE(windowTakesInput(window));
        window.Close();
        letDeferredDeletesRun();
    }
}

TEST_F(TestSms, ClosingTheWindowDuringASendTakesTheSheetAndLetsTheSocketGoAtOnce) {
    for (const Mode mode : {Mode::Silent, Mode::SilentAfterData}) {
        SCOPED_TRACE(int(mode));
        SmtpTestServer server(loginRequired(mode));
        ASSERT_TRUE(server.isRunning());
        winPrefs& window = readyToSend(server.port());
        clickSendTest(window);
        ASSERT_TRUE(waitUntil([&] {
            return mode == Mode::Silent ? server.connections() == 1 : server.dataReceived() == 1;
        }));
        QPointer<winSending> shown(sheet());
        QPointer<platform::SMTPSocket> socket(window.sendTestMail());
        ASSERT_TRUE(shown && socket);

        QElapsedTimer clock;
        clock.start();
        window.Close();
        letDeferredDeletesRun();
        EXPECT_LT(clock.elapsed(), 500);
        EXPECT_TRUE(shown.isNull());
        EXPECT_TRUE(socket.isNull());
        EXPECT_EQ(platform::OpenWindow<winPrefs>(), nullptr);
        // No late answer reaches the closed window.
        waitUntil([] { return !nothingModalIsUp(); }, 300);
        EXPECT_TRUE(nothingModalIsUp());
    }
}

namespace {
// The scanner with its Preferences window open and a test under way against `server`, the
// settings file asking nothing at quit.
class QuitDuringSend : public ::testing::Test {
protected:
    winPrefs& sendTest(const SmtpTestServer& server) {
        writeFile(home.preferencesFile(Libraries::kSettingsFileName), StoredSettings().bytes());
        useAccount(home, server.port());
        scanner.open();
        Libraries::sendSMS = true;
        showPreferencesWindow();
        winPrefs& window = winPrefs::instance();
        enterVerizonNumber(window);
        clickSendTest(window);
        return window;
    }

    // Runs the event loop as the program does; false when it did not end within two seconds.
    static bool loopEndsSoon() {
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        QElapsedTimer clock;
        clock.start();
        const int status = QApplication::exec();
        return status == 0 && clock.elapsed() < 2000;
    }

    TestHome home;
    ScannerHarness scanner;
};
}  // namespace

TEST_F(QuitDuringSend, WhileTheServerKeepsQuietTheScannerQuitsAtOnce) {
    SmtpTestServer server(loginRequired(Mode::SilentAfterData));
    ASSERT_TRUE(server.isRunning());
    sendTest(server);
    ASSERT_TRUE(waitUntil([&] { return server.dataReceived() == 1; }));
    ASSERT_TRUE(sheetIsUp());

    QTimer::singleShot(0, &scanner.app(), [&] { scanner.app().Quit(); });
    EXPECT_TRUE(loopEndsSoon());
    EXPECT_EQ(platform::OpenWindow<winPrefs>(), nullptr);
    EXPECT_EQ(sheet(), nullptr);
    // The window handed its settings over before the scanner saved them.
    EXPECT_EQ(Libraries::smsEmail, kSmsAddress);
}

TEST_F(QuitDuringSend, WhileTheRefusalIsShownTheScannerQuitsAtOnce) {
    SmtpTestServer server(loginRequired(Mode::RefuseRecipient));
    ASSERT_TRUE(server.isRunning());
    sendTest(server);
    // Quit from the tray while the message box waits for its answer.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
        poll.stop();
        scanner.app().Quit();
    });
    poll.start(10);
    EXPECT_TRUE(loopEndsSoon());
    EXPECT_FALSE(poll.isActive());
    EXPECT_EQ(platform::OpenWindow<winPrefs>(), nullptr);
}
