// The account file: its syntax, what the program takes from it, and what it says about it.
#include <gtest/gtest.h>

#include <QFile>

#include "scanner/AccountFile.h"
#include "scanner/AccountSettings.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/SmtpTestServer.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"

namespace {
// The four settings the parser knows, each as section/key. A key not in this list, or under
// another section, counts as a problem.
const QStringList kKnown = {"mail/host", "mail/password", "mail/username", "database/key"};

}  // namespace

// Each case is one line under [mail]. The cases show that a value runs to the end of its line with
// only surrounding whitespace and a trailing CR dropped, so commas, semicolons, equals signs and
// quotes stay. Comment and blank lines set nothing, and a missing key or "=" is a problem.
TEST(AccountFile, AValueIsTheWholeRestOfItsLine) {
    const struct Case {
        const char* line;     // under [mail]
        // When this is nullptr, no known setting may receive a value.
        const char* setting;  // what it sets, or nullptr when it is a problem or nothing
        const char* value;
        bool problem;
    } cases[] = {
        {"password=abc,def;x", "mail/password", "abc,def;x", false},
        {"username=me;x", "mail/username", "me;x", false},
        {"password= a b # c ", "mail/password", "a b # c", false},
        {"password=a=b==", "mail/password", "a=b==", false},
        {"  host =  smtp.example.test\t", "mail/host", "smtp.example.test", false},
        {"host=smtp.example.test\r", "mail/host", "smtp.example.test", false},
        {"password=", "mail/password", "", false},
        {"password=\"quoted\"", "mail/password", "\"quoted\"", false},
        {"; a comment", nullptr, nullptr, false},
        {"   # an indented comment", nullptr, nullptr, false},
        {"", nullptr, nullptr, false},
        {"   ", nullptr, nullptr, false},
        {"host", nullptr, nullptr, true},
        {"=value", nullptr, nullptr, true},
        {"hots=smtp.example.test", nullptr, nullptr, true},
        {"key=TQ7K2M9X4R8B3N6P", nullptr, nullptr, true},  // a key of [database]
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const AccountFile file("[mail]\n" + QByteArray(c.line) + "\n", kKnown);
        // A problem is expected only for cases marked so; on failure, the problems found are
        // printed.
        EXPECT_EQ(file.problems().size(), c.problem ? 1 : 0)
            << file.problems().join('\n').toStdString();
        // Every other known setting, and all of them when the case sets nothing, must stay unset
        // rather than empty.
        for (const QString& setting : kKnown) {
            if (c.setting && setting == c.setting) {
                EXPECT_EQ(file.value(setting), QString::fromUtf8(c.value));
                EXPECT_EQ(file.lineOf(setting), 2);
            } else {
                EXPECT_FALSE(file.value(setting).has_value()) << setting.toStdString();
            }
        }
    }
}

// A comment needs whitespace before its ";" or "#". So "host=…;not a comment" keeps all its text,
// while "username=me#1 # mine" stops at the spaced "#". The blank after "=" counts, so "username=
// ; nobody" gives an empty value, but "username=;x" gives ";x". Password values are never cut.
TEST(AccountFile, ACommentMayFollowAnyValueButThePassword) {
    const struct Case {
        const char* line;  // under [mail], or [database] for the key
        const char* setting;
        const char* value;
    } cases[] = {
        {"host=smtp.example.test ; the server", "mail/host", "smtp.example.test"},
        {"host=smtp.example.test\t# the server", "mail/host", "smtp.example.test"},
        {"host = smtp.example.test   ;;  ", "mail/host", "smtp.example.test"},
        {"host=smtp.example.test;not a comment", "mail/host", "smtp.example.test;not a comment"},
        {"username=me#1 # mine ; too", "mail/username", "me#1"},
        {"username= ; nobody", "mail/username", ""},
        {"username=;x", "mail/username", ";x"},
        {"key=TQ7K2M9X4R8B3N6P ; the key of the domain database", "database/key",
         "TQ7K2M9X4R8B3N6P"},
        {"password=p ;a #b ; c", "mail/password", "p ;a #b ; c"},
        {"password= ; all of it ", "mail/password", "; all of it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The section comes from the setting's prefix, so the key case goes under [database].
        const QByteArray section =
            QByteArray(c.setting).startsWith("database/") ? "[database]\n" : "[mail]\n";
        const AccountFile file(section + c.line + "\n", kKnown);
        EXPECT_TRUE(file.problems().isEmpty()) << file.problems().join('\n').toStdString();
        EXPECT_EQ(file.value(c.setting), QString::fromUtf8(c.value));
    }
}

// Section names are trimmed, so "[ mail ]" is mail. A line before any section is an unknown
// setting in [], and an unknown section is reported once, with each of its settings reported
// again.
TEST(AccountFile, SectionsDecideWhereASettingBelongs) {
    const AccountFile file(
        "host=outside.test\n[ mail ]\nhost=first.test\n[other]\nhost=other.test\n[database]\n"
        "key=K\n[mail]\nhost=last.test\n",
        kKnown);
    EXPECT_EQ(file.value("mail/host"), "last.test");
    EXPECT_EQ(file.lineOf("mail/host"), 9);
    EXPECT_EQ(file.value("database/key"), "K");
    // The problems come in line order, each with its line number.
    EXPECT_EQ(file.problems(),
              QStringList({"line 1: unknown setting in []", "line 4: unknown section [other]",
                           "line 5: unknown setting in [other]"}));
}

// Reads the settings twice, but each complaint must appear once. No complaint may echo an unknown
// key, a value or a stray line, since any of them could be a mistyped secret.
TEST(AccountSettings, TakesEveryValueWholeAndSaysOnceWhatItCouldNotUse) {
    TestHome home;
    writeAccountFile(home,
                     "[mail]\n"
                     "; the server\n"
                     "host = smtp.example.test\n"
                     "port=2525\n"
                     "username=me;x\n"
                     "password=abc,def;x # not a comment\n"
                     "tls=sometimes\n"
                     "paswort=secret-typo\n"
                     "just-a-password-pasted\n"
                     "c29tZXRpbWVz=\n"
                     "[database]\n"
                     "key=ZX81ZX81ZX81ZX81\n");
    StderrCapture capture(home.home() + "/stderr");
    // The second pass shows that repeated reads return the same values and say nothing more.
    for (int use = 0; use < 2; ++use) {
        const AccountSettings::Mail mail = AccountSettings::mail();
        EXPECT_EQ(mail.host, "smtp.example.test");
        EXPECT_EQ(mail.port, 2525);
        EXPECT_EQ(mail.username, "me;x");
        EXPECT_EQ(mail.password, "abc,def;x # not a comment");
        EXPECT_EQ(mail.tls, platform::SMTPSocket::Security::Auto);
        EXPECT_EQ(AccountSettings::databaseKey(), "ZX81ZX81ZX81ZX81");
    }
    const QList<QByteArray> lines = capture.finish().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].contains("line 8: unknown setting in [mail]"));
    EXPECT_TRUE(lines[1].contains("line 9: neither"));
    EXPECT_TRUE(lines[2].contains("line 10: unknown setting in [mail]"));
    EXPECT_TRUE(lines[3].contains("line 7: tls must be auto, required or off"));
    // Each line carries the program prefix and the account file's name.
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.startsWith("tarq-scanner: ")) << line.constData();
        EXPECT_TRUE(line.contains(AccountSettings::kFileName.toUtf8())) << line.constData();
        for (const char* secret :
             {"paswort", "secret-typo", "just-a-password", "sometimes", "c29tZXRpbWVz"})
            EXPECT_FALSE(line.contains(secret)) << line.constData();
    }
}

TEST(AccountSettings, BadValuesGiveTheDefaults) {
    const struct Case {
        const char* line;
        int port;
        platform::SMTPSocket::Security tls;
        bool warned;
    } cases[] = {
        {"port=465", 465, platform::SMTPSocket::Security::Auto, false},
        {"port=0", 25, platform::SMTPSocket::Security::Auto, true},
        {"port=65536", 25, platform::SMTPSocket::Security::Auto, true},
        {"port=25 # smtp", 25, platform::SMTPSocket::Security::Auto, false},
        {"port=25# smtp", 25, platform::SMTPSocket::Security::Auto, true},
        {"tls=required", 25, platform::SMTPSocket::Security::Required, false},
        {"tls=off", 25, platform::SMTPSocket::Security::Off, false},
        {"tls=", 25, platform::SMTPSocket::Security::Auto, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh home for each case, so one case's file cannot affect the next.
        TestHome home;
        writeAccountFile(home, "[mail]\n" + QByteArray(c.line) + "\n");
        StderrCapture capture(home.home() + "/stderr");
        const AccountSettings::Mail mail = AccountSettings::mail();
        EXPECT_EQ(mail.port, c.port);
        EXPECT_EQ(mail.tls, c.tls);
        EXPECT_EQ(capture.finish().contains("line 2: "), c.warned);
    }
}

// A password file that others can read gives an empty password over two reads and exactly one
// warning. The warning points to chmod 600 and never shows the password.
TEST(AccountSettings, APasswordOthersCanReadIsIgnoredWithOneWarning) {
    TestHome home;
    writeAccountFile(home, "[mail]\nusername=me\npassword=shared-secret\n", false);
    StderrCapture capture(home.home() + "/stderr");
    EXPECT_EQ(AccountSettings::mail().password, "");
    EXPECT_EQ(AccountSettings::mail().password, "");
    const QByteArray said = capture.finish();
    EXPECT_EQ(said.count('\n'), 1) << said.constData();
    EXPECT_TRUE(said.contains("chmod 600"));
    EXPECT_FALSE(said.contains("shared-secret"));

    // Written again with the last argument true, the same file yields its password.
    writeAccountFile(home, "[mail]\nusername=me\npassword=shared-secret\n", true);
    EXPECT_EQ(AccountSettings::mail().password, "shared-secret");
}

// With no account file, the defaults come back, including the built-in database key, and standard
// error stays empty.
TEST(AccountSettings, AMissingFileGivesTheDefaultsSilently) {
    TestHome home;
    StderrCapture capture(home.home() + "/stderr");
    const AccountSettings::Mail mail = AccountSettings::mail();
    EXPECT_EQ(mail.host, "localhost");
    EXPECT_EQ(mail.port, 25);
    EXPECT_EQ(mail.from, "noreply@localhost");
    EXPECT_EQ(mail.tls, platform::SMTPSocket::Security::Auto);
    EXPECT_EQ(AccountSettings::databaseKey(), AccountSettings::kDefaultDatabaseKey);
    EXPECT_EQ(capture.finish(), QByteArray());
}

// Sends one alert mail through a local SMTP test server set up with this password, and expects its
// single login to be accepted. A password cut at "," or ";" would not match.
TEST(AccountSettings, APasswordWithCommaAndSemicolonReachesTheServerWhole) {
    TestHome home;
    SmtpTestServer::Options options;
    options.user = "alerts";
    options.password = "abc,def;x";
    SmtpTestServer server(options);
    ASSERT_TRUE(server.isRunning());
    writeAccountFile(home, TestAccount{server.port(), "alerts", "abc,def;x"});
    tmrScan scan;
    scan.downDomains = QStringLiteral("down.example.test\r");
    // doNotifications reads the down domains through theTimer, so it must point at this scan
    // first.
    Libraries::theTimer = &scan;
    Libraries::sendEmail = true;
    Libraries::email = "owner@example.test";
    Libraries::doNotifications();
    // The mail arrives after doNotifications returns, so the test waits for it instead of checking
    // at once.
    ASSERT_TRUE(waitUntil([&] { return server.messages().size() == 1; }));
    ASSERT_EQ(server.logins().size(), 1);
    EXPECT_TRUE(server.logins()[0].accepted);
}

// Takes the first ini block of the README and expects it to parse without a word into the
// defaults, so the documented example stays valid.
TEST(AccountSettings, TheReadmeExampleReadsWithoutAComplaint) {
    const QByteArray readme = readFile(TARQ_TEST_SUPPORT_DIR "/../../README.md");
    // The 7 skips the opening fence: three backticks, "ini" and the newline.
    const qsizetype start = readme.indexOf("```ini\n");
    ASSERT_GE(start, 0);
    // The block ends at the next fence after the opening one; mid takes the text between the two
    // fences.
    const qsizetype end = readme.indexOf("```", start + 7);
    TestHome home;
    writeAccountFile(home, readme.mid(start + 7, end - start - 7));
    StderrCapture capture(home.home() + "/stderr");
    const AccountSettings::Mail mail = AccountSettings::mail();
    EXPECT_EQ(AccountSettings::databaseKey(), AccountSettings::kDefaultDatabaseKey);
    EXPECT_EQ(capture.finish(), QByteArray());
    EXPECT_EQ(mail.host, "localhost");
    EXPECT_EQ(mail.port, 25);
    EXPECT_EQ(mail.username, "");
    EXPECT_EQ(mail.from, "noreply@localhost");
    EXPECT_EQ(mail.tls, platform::SMTPSocket::Security::Auto);
}
