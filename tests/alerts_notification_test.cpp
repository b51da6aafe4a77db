// Whole scans with their alerts: the desktop notification, the sound and the alert mail.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QFile>

#include "platform/SMTPSocket.h"

#include "scanner/Libraries.h"
#include "scanner/MyNotificationCenter.h"
#include "scanner/ScannerSweep.h"
#include "scanner/tmrScan.h"
#include "support/NotificationListener.h"
#include "support/ScannerHarness.h"
#include "support/SmtpTestServer.h"
#include "support/StandInPing.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"

using namespace Libraries;

namespace {
class Alerts : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(home.preferencesFile(kSettingsFileName), StoredSettings().bytes());
        scanner.open();
    }
    void useMailServer(const SmtpTestServer& server) { useMailServer(server.port()); }
    // Writes the account with login alerts/s3cret, the pair withLogin() gives the test server. By
    // default it points at the IPv4 loopback address with TLS off.
    void useMailServer(quint16 port, const QString& host = "127.0.0.1",
                       const QString& tls = "off") {
        writeAccountFile(home,
                         TestAccount{port, "alerts", "s3cret", host, "noreply@tarq.test", tls});
    }
    void setDomains(const QStringList& domains) {
        // The scan list begins with one empty entry ahead of the domains, the same leading empty
        // entry domainNotified holds in these tests.
        theTimer->server = QStringList{QString()} + domains;
    }

    TestHome home;
    StandInPing ping{home};
    ScannerHarness scanner;
};

// Server options whose expected credentials match the ones useMailServer writes, so the login is
// accepted unless a mode refuses it.
SmtpTestServer::Options withLogin() {
    SmtpTestServer::Options options;
    options.user = "alerts";
    options.password = "s3cret";
    return options;
}
}  // namespace

TEST_F(Alerts, OneMailPerOutageListingTheNewlyOfflineDomainsInScanOrder) {
    SmtpTestServer server(withLogin());
    ASSERT_TRUE(server.isRunning());
    useMailServer(server);
    sendEmail = true;
    email = "owner@mail.test";
    sendSMS = true;
    smsEmail = "5551234567@sms.test";
    // The two down domains should be mailed in the order given here, and the up domain left out of
    // the body.
    setDomains({"down.first.test", "up.fine.test", "down.second.test"});

    ASSERT_TRUE(scanner.scanNow());
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }));
    ASSERT_TRUE(scanner.scanNow());
    // The second scan finds the same outage: no second mail.
    waitUntil([&] { return server.messages().size() > 1; }, 500);
    ASSERT_EQ(server.messages().size(), 1);

    const SmtpTestServer::Message mail = server.messages().first();
    // With both sendEmail and sendSMS on, one message goes to both addresses, the mail address
    // first.
    EXPECT_EQ(mail.recipients, QStringList({"owner@mail.test", "5551234567@sms.test"}));
    EXPECT_EQ(mail.headers.value("From"), "TARQ <noreply@tarq.test>");
    EXPECT_EQ(mail.headers.value("Subject"), "Domain Update!");
    EXPECT_EQ(
        mail.body(),
        "The following domains may be offline:\r\n\r\ndown.first.test\r\ndown.second.test\r\n");
    ASSERT_FALSE(server.logins().isEmpty());
    EXPECT_TRUE(server.logins().first().accepted);

    // One of them answers once, then goes down again: it alone is mailed again.
    ping.setOnline("down.second.test", true);
    ASSERT_TRUE(scanner.scanNow());
    ping.setOnline("down.second.test", false);
    ASSERT_TRUE(scanner.scanNow());
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 2; }));
    EXPECT_EQ(server.messages()[1].body(),
              "The following domains may be offline:\r\n\r\ndown.second.test\r\n");
}

TEST_F(Alerts, WithMailAlertsOffNoConnectionIsMade) {
    SmtpTestServer server;
    useMailServer(server);
    // Preloaded as if down.a.test had already been reported. Since it comes back unchanged,
    // down.b.test is not recorded while mail alerts are off.
    domainNotified = {QString(), "down.a.test"};
    setDomains({"down.a.test", "down.b.test"});
    ASSERT_TRUE(scanner.scanNow());
    waitUntil([&] { return server.connections() > 0; }, 500);
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(domainNotified, QStringList({QString(), "down.a.test"}));
}

TEST_F(Alerts, AMailServerThatFailsLeavesTheScansGoingQuietly) {
    struct Case {
        const char* name;
        SmtpTestServer::Mode mode;
    } cases[] = {{"refused login", SmtpTestServer::Mode::RefuseLogin},
                 {"refused recipient", SmtpTestServer::Mode::RefuseRecipient},
                 {"never answers", SmtpTestServer::Mode::Silent}};
    // Each case gets a fresh server and two scans. A failed delivery must leave the timer running,
    // still mark the domain as notified, and deliver nothing.
    for (const Case& c : cases) {
        SmtpTestServer::Options options = withLogin();
        options.mode = c.mode;
        options.refusedRecipient = "owner@mail.test";
        SmtpTestServer server(options);
        useMailServer(server);
        sendEmail = true;
        email = "owner@mail.test";
        domainNotified = {QString()};
        setDomains({"down.a.test"});
        ASSERT_TRUE(scanner.scanNow()) << c.name;
        ASSERT_TRUE(scanner.scanNow()) << c.name;
        EXPECT_EQ(theTimer->Mode(), platform::Timer::ModeMultiple) << c.name;
        EXPECT_EQ(domainNotified, QStringList({QString(), "down.a.test"})) << c.name;
        EXPECT_TRUE(server.messages().isEmpty()) << c.name;
    }
    // Nobody listening at all.
    writeAccountFile(home, TestAccount::withoutLogin(closedLoopbackPort()));
    domainNotified = {QString()};
    ASSERT_TRUE(scanner.scanNow());
    EXPECT_EQ(theTimer->Mode(), platform::Timer::ModeMultiple);
}

TEST_F(Alerts, EachFailedAlertMailLeavesOneLineOnStandardErrorWithoutThePassword) {
    struct Case {
        const char* name;
        // The Silent case is mapped to a closed port below, so the client sees a refused
        // connection rather than a server that never answers.
        SmtpTestServer::Mode mode;  // Silent stands for "nobody listening"
        const char* reason;
    } cases[] = {{"refused login", SmtpTestServer::Mode::RefuseLogin, "535"},
                 {"refused recipient", SmtpTestServer::Mode::RefuseRecipient, "550"},
                 {"refused message", SmtpTestServer::Mode::RefuseData, "554"},
                 {"nobody listening", SmtpTestServer::Mode::Silent, "onnect"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer::Options options = withLogin();
        options.mode = c.mode;
        options.refusedRecipient = "owner@mail.test";
        SmtpTestServer server(options);
        const quint16 port =
            c.mode == SmtpTestServer::Mode::Silent ? closedLoopbackPort() : server.port();
        useMailServer(port);
        sendEmail = true;
        email = "owner@mail.test";
        domainNotified = {QString()};
        setDomains({"down.a.test"});
        StderrCapture capture(home.home() + "/stderr");
        ASSERT_TRUE(scanner.scanNow());
        // This waits for the scanner's first error line. The unconditional 200 ms wait after it
        // gives any second line time to land, so the count of exactly one is meaningful.
        waitUntil([&] { return readFile(home.home() + "/stderr").contains("tarq-scanner:"); });
        waitUntil([] { return false; }, 200);
        // The toolkit may have its own say; the scanner's lines are its own.
        QList<QByteArray> lines;
        for (const QByteArray& line : capture.finish().split('\n'))
            if (line.startsWith("tarq-scanner:")) lines.append(line);
        ASSERT_EQ(lines.size(), 1) << lines.join('\n').constData();
        const QByteArray said = lines[0];
        EXPECT_TRUE(said.startsWith("tarq-scanner: no alert mail sent: ")) << said.constData();
        EXPECT_TRUE(said.contains("127.0.0.1:" + QByteArray::number(port))) << said.constData();
        EXPECT_TRUE(said.contains(c.reason)) << said.constData();
        EXPECT_FALSE(said.contains("s3cret"));
        EXPECT_EQ(domainNotified, QStringList({QString(), "down.a.test"}));
    }
}

TEST_F(Alerts, AnAccountOnPort465DeliversTheAlertMailOverTls) {
    SmtpTestServer::Options options = withLogin();
    options.implicitTls = true;
    options.host = randomLoopbackAddress();
    options.port = 465;
    SmtpTestServer server(options);
    // Binding port 465 is privileged, so a server that failed to start is skipped rather than
    // failed when not running as root.
    if (!server.isRunning() && ::geteuid() != 0) GTEST_SKIP() << "port 465 needs root here";
    ASSERT_TRUE(server.isRunning());
    useMailServer(465, options.host, "auto");
    // Makes the client trust the test server's certificate. It is reset before the ASSERT below,
    // so a failed delivery does not leave the setting in place for later tests.
    platform::SMTPSocket::setCaFile(server.caFile());
    sendEmail = true;
    email = "owner@mail.test";
    setDomains({"down.a.test"});
    ASSERT_TRUE(scanner.scanNow());
    const bool arrived = waitUntil([&] { return server.messages().size() == 1; });
    platform::SMTPSocket::setCaFile({});
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(server.messages()[0].tls);
    ASSERT_EQ(server.logins().size(), 1);
    EXPECT_TRUE(server.logins()[0].accepted);
    EXPECT_TRUE(server.logins()[0].tls);
}

// Two down domains post a notification. The next scan's notification replaces it by id. A scan
// with nothing offline posts none.
TEST_F(Alerts, EveryScanWithOfflineDomainsPostsOneNotification) {
    NotificationListener listener;
    ASSERT_TRUE(listener.isListening());
    setDomains({"down.a.test", "up.b.test", "down.c.test"});
    ASSERT_TRUE(scanner.scanNow());
    ASSERT_TRUE(listener.waitForNotifications(1));
    // Once the server has named the first, the second takes its place on screen.
    const uint first = listener.notifications()[0].id;
    // The replacement can only carry the first notification's id once the notification center has
    // recorded the id the server assigned, so the second scan waits for that.
    ASSERT_TRUE(waitUntil([&] { return m->shownNotificationId() == first; }));
    setDomains({"down.a.test"});
    ASSERT_TRUE(scanner.scanNow());
    ASSERT_TRUE(listener.waitForNotifications(2));
    EXPECT_EQ(listener.notifications()[0].replacesId, 0u);
    EXPECT_EQ(listener.notifications()[1].replacesId, first);
    setDomains({"up.b.test"});
    ASSERT_TRUE(scanner.scanNow());
    // The third scan finds only up.b.test online. This gives a third notification 500 ms to appear
    // before checking there are still two.
    listener.waitForNotifications(3, 500);
    ASSERT_EQ(listener.notifications().size(), 2);

    EXPECT_EQ(listener.notifications()[0].summary, "Tarnquill Scanner");
    EXPECT_EQ(listener.notifications()[0].body, "2 Domains Offline\nCheck the log for details");
    // The count picks the wording: 2 gives Domains and 1 gives Domain.
    EXPECT_EQ(listener.notifications()[1].body, "1 Domain Offline\nCheck the log for details");
}

// The sound is loaded on the first scan with playSounds on, and not before.
TEST_F(Alerts, TheSoundFileIsOpenedOnlyWhenSoundsAreOn) {
    setDomains({"down.a.test"});
    playSounds = false;
    ASSERT_TRUE(scanner.scanNow());
    EXPECT_FALSE(x_scannerSweep::loaded);

    playSounds = true;
    ASSERT_TRUE(scanner.scanNow());
    EXPECT_TRUE(x_scannerSweep::loaded);
    EXPECT_NE(x_scannerSweep::permaSound, nullptr);
}
