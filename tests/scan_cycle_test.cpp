#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "platform/StatusItem.h"
#include "scanner/Libraries.h"
#include "scanner/myPing.h"
#include "scanner/tmrPingTimeout.h"
#include "scanner/tmrScan.h"
#include "support/ScannerHarness.h"
#include "support/StandInPing.h"
#include "support/TestHome.h"

using namespace Libraries;

namespace {

class ScanCycle : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(home.preferencesFile(kSettingsFileName), StoredSettings().bytes());
        scanner.open();
    }
    void setDomains(const QStringList& domains) {
        theTimer->server = QStringList{QString()} + domains;
    }
    QByteArray logFile() const { return readFile(home.preferencesFile(kLogFileName)); }

    TestHome home;
    ScannerHarness scanner;
};
}  // namespace

// Online needs exactly one packet transmitted, one received and 0% loss. A text with "1 received,
// 0% packet loss" but no transmitted count is offline, as are partial loss, a name error and empty
// output.
TEST(OfflineTest, JudgesTheOutputAsAWhole) {
    struct Case {
        const char* output;
        bool online;
    } cases[] = {
        {"1 packets transmitted, 1 received, 0% packet loss, time 0ms", true},
        {"1 packets transmitted, 1 packets received, 0.0% packet loss", true},
        {"1 packets transmitted, 0 received, 100% packet loss, time 0ms", false},
        {"1 packets transmitted, 0 packets received, 100.0% packet loss", false},
        {"2 packets transmitted, 1 received, 50% packet loss", false},
        {"64 bytes from 67.215.65.132: icmp_seq=1\n1 received, 0% packet loss", false},
        {"ping: nowhere.invalid: Name or service not known", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(myPing::isOnline(c.output), c.online) << c.output;
}

TEST_F(ScanCycle, PingsEveryDomainInOrderEachAsOneArgumentAndNothingElseRuns) {
    StandInPing ping(home);
    // Domains that a shell would run as commands: if ping went through a shell, the files they
    // name would be created.
    const QString injected = "x; touch " + home.home() + "/owned";
    const QStringList domains = {"up.one.test",
                                 "down.two.test",
                                 injected,
                                 "-leading.test",
                                 "$(touch " + home.home() + "/owned2)",
                                 "up.one.test"};
    setDomains(domains);
    ASSERT_TRUE(scanner.scanNow());

    EXPECT_EQ(ping.domains(), domains);
    for (const QStringList& call : ping.calls())
        EXPECT_EQ(call.mid(0, 2), QStringList({"-c1", "--"}));
    EXPECT_FALSE(QFile::exists(home.home() + "/owned"));
    EXPECT_FALSE(QFile::exists(home.home() + "/owned2"));

    // downDomains joins the offline domains with CR and ends with one, hence the empty last
    // element. Neither up.one.test entry is counted, which gives errors 4 and the blinking image.
    EXPECT_EQ(theTimer->downDomains, QStringList({"down.two.test", injected, "-leading.test",
                                                  "$(touch " + home.home() + "/owned2)", ""})
                                         .join(CR));
    EXPECT_EQ(errors, 4);
    EXPECT_EQ(statusImageName(), "menuImageBlink");
    EXPECT_TRUE(logFile().contains(" - " + injected.toUtf8() + " appears to be offline:"));
}

// A name outside ASCII reaches ping in its ASCII form, and a name with none is passed unchanged.
// Every call has exactly three arguments, and ping runs under the C.UTF-8 locale.
TEST_F(ScanCycle, ANameInAnotherScriptReachesPingInAFormItResolves) {
    const struct Case {
        QString domain;
        QString argument;  // what ping gets
    } cases[] = {
        {QStringLiteral("up.plain.test"), QStringLiteral("up.plain.test")},
        {QStringLiteral("bücher.example"), QStringLiteral("xn--bcher-kva.example")},
        {QStringLiteral("пример.example"), QStringLiteral("xn--e1afmkfd.example")},
        {QStringLiteral("ДОМЕН.example"), QStringLiteral("xn--d1acufc.example")},
        // No ASCII form: it still goes whole, one argument after "--".
        {QStringLiteral("-bü cher"), QStringLiteral("-bü cher")},
    };
    StandInPing ping(home);
    QStringList domains, arguments;
    for (const Case& c : cases) {
        domains.append(c.domain);
        arguments.append(c.argument);
        // Marking each converted argument online means no domain can be counted offline: an
        // offline result could only come from an argument that did not match.
        ping.setOnline(c.argument, true);
    }
    setDomains(domains);
    ASSERT_TRUE(scanner.scanNow());

    EXPECT_EQ(ping.domains(), arguments);
    for (const QStringList& call : ping.calls()) EXPECT_EQ(call.size(), 3);
    EXPECT_EQ(ping.locales(), QStringList(arguments.size(), "C.UTF-8"));
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(theTimer->downDomains.isEmpty()) << theTimer->downDomains.toStdString();
}

TEST_F(ScanCycle, AnOfflineDomainIsLoggedWithTheWholeOutput) {
    StandInPing ping(home);
    setDomains({"down.example.test", "up.example.test"});
    ASSERT_TRUE(scanner.scanNow());

    const QByteArray output = StandInPing::offlineOutput("down.example.test");
    const QString log = QString::fromUtf8(logFile());
    const QRegularExpression entry(
        "^\\r\\r\\r====OFFLINE====\\r[^\\r\\n]+ [^\\r\\n]+ - down\\.example\\.test appears to be "
        "offline:\\n\\n" +
        QRegularExpression::escape(QString::fromUtf8(output)) + "\\n$");
    // The file must hold a single entry with the whole ping output and one closing newline. That
    // file equals theLog plus a newline, and logLine is emptied afterwards.
    EXPECT_TRUE(entry.match(log).hasMatch()) << log.toStdString();
    EXPECT_EQ(theLog + "\n", log);
    EXPECT_EQ(theTimer->logLine, "");
}

TEST_F(ScanCycle, LogEveryScanFramesTheScanWithItsStartAndEnd) {
    StandInPing ping(home);
    // With logEverything set, even a scan with no domains writes a frame, while ping is never
    // called.
    logEverything = true;
    setDomains({});
    ASSERT_TRUE(scanner.scanNow());
    const QString log = QString::fromUtf8(logFile());
    const QRegularExpression frame(
        "^\\r[^\\r]+ - Began Scanning\\.\\.\\.\\r[^\\r]+ - Finished Scanning\\.\\r-{40}\\n$");
    EXPECT_TRUE(frame.match(log).hasMatch()) << log.toStdString();
    EXPECT_TRUE(ping.calls().isEmpty());

    // With an offline domain, its entry stands between the two.
    setDomains({"down.a.test"});
    ASSERT_TRUE(scanner.scanNow());
    // The file keeps a newline only at its end, so the second scan's text begins where the first
    // file's final newline stood; mid(log.size() - 1) starts there.
    const QString second = QString::fromUtf8(logFile()).mid(log.size() - 1);
    EXPECT_TRUE(
        QRegularExpression("^\\r[^\\r]+ - Began Scanning\\.\\.\\.\\r\\r====OFFLINE====\\r[^\\r]+ "
                           "- down\\.a\\.test appears to be offline:\\n\\n[\\s\\S]*\\r[^\\r]+ - "
                           "Finished Scanning\\.\\r-{40}\\n$")
            .match(second)
            .hasMatch())
        << second.toStdString();
}

TEST_F(ScanCycle, ARealPingOfLoopbackIsOnlineAndLeavesTheNotifyOnceList) {
    setDomains({"127.0.0.1"});
    domainNotified = {QString(), "127.0.0.1", "other.test", "127.0.0.1"};
    ASSERT_TRUE(scanner.scanNow());
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(theTimer->downDomains.isEmpty());
    EXPECT_EQ(statusImageName(), "menuImage");
    EXPECT_FALSE(QFile::exists(home.preferencesFile(kLogFileName)));
    // Only the first entry goes.
    EXPECT_EQ(domainNotified, QStringList({QString(), "other.test", "127.0.0.1"}));
}

TEST_F(ScanCycle, APingThatNeverEndsCostsOneTimeOutThenTheScanGoesOn) {
    StandInPing ping(home);
    // A 300 ms time-out, and the menu item instead of scanNow, so the test can look at the state
    // while the scan is still running.
    theTimeOutTimer->setPeriod(300);
    setDomains({"hang.one.test", "up.two.test"});
    platform::MenuItem* scanNow = myMenuIcon->menu()->ItemWithTitle("Scan Now");
    scanNow->choose();

    // During the scan: scanning form, scan timer off, time-out armed.
    EXPECT_EQ(statusMenuTitles().first(), "Scanning 2 Domains Now\u2026");
    EXPECT_EQ(theTimer->Mode(), platform::Timer::ModeOff);
    EXPECT_EQ(theTimeOutTimer->Mode(), platform::Timer::ModeSingle);

    ASSERT_TRUE(waitUntil([&] { return !scanner.scanning(); }, 5000));
    EXPECT_EQ(ping.domains(), QStringList({"hang.one.test", "up.two.test"}));
    // The hung domain costs one time-out and one error, and afterwards up.two.test is still
    // pinged.
    EXPECT_EQ(theTimer->downDomains, QString("hang.one.test") + CR);
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(theTimeOutTimer->Mode(), platform::Timer::ModeOff);
}

TEST_F(ScanCycle, ThePingProgramMissingCountsEveryDomainOffline) {
    // With PATH pointing at a folder holding no ping, no ping can start, and each domain counts as
    // offline.
    qputenv("PATH", QFile::encodeName(home.home() + "/empty"));
    setDomains({"a.test", "b.test"});
    ASSERT_TRUE(scanner.scanNow());
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(theTimer->downDomains, QString("a.test") + CR + "b.test" + CR);
}

TEST_F(ScanCycle, TheScanTimerRestartsOneFullPeriodAfterTheScanEnds) {
    StandInPing ping(home);
    theTimer->setPeriod(60000);
    setDomains({"up.a.test", "up.b.test"});
    ASSERT_TRUE(scanner.scanNow());
    EXPECT_EQ(theTimer->Mode(), platform::Timer::ModeMultiple);
    // More than 59000 of 60000 ms left means the timer restarted after the scan ended, not when it
    // began.
    EXPECT_GT(theTimer->remainingTime(), 59000);
    EXPECT_TRUE(statusMenuTitles().first().startsWith("Last Scan: "));
    EXPECT_EQ(statusImageName(), "menuImage");
    EXPECT_FALSE(thePingShell->IsRunning());
}

TEST_F(ScanCycle, TheScanTimerStartsAScanWhenItFires) {
    StandInPing ping(home);
    setDomains({"up.a.test"});
    // A 50 ms period, started by Reset: two pings of the single domain mean two scans that the
    // timer started without scanNow.
    theTimer->setPeriod(50);
    theTimer->Reset();
    ASSERT_TRUE(waitUntil([&] { return ping.calls().size() >= 2; }, 5000));
    EXPECT_EQ(ping.domains().first(), "up.a.test");
}
