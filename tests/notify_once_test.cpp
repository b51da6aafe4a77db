/*
 * Checks that doNotifications mails each offline domain only once per outage. Each case sets the
 * globals theTimer, sendEmail, email and domainNotified, and puts the scan's offline domains in
 * downDomains. It then runs doNotifications and compares both what remains in downDomains and what
 * domainNotified holds afterwards.
 */
#include <gtest/gtest.h>

#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/SmtpTestServer.h"
#include "support/TestHome.h"

using namespace Libraries;

namespace {

// Joins the domains, each followed by CR, into the form downDomains is compared in. For example
// {"a.test","b.test"} gives "a.test" CR "b.test" CR, and an empty list gives an empty string.
QString lines(const QStringList& domains) {
    QString text;
    for (const QString& d : domains) text += d + CR;
    return text;
}
}  // namespace

TEST(NotifyOnce, EachOfflineDomainIsMailedOncePerOutage) {
    struct Case {
        const char* name;
        bool mailOn;
        QStringList listedBefore;
        QStringList offline;
        QStringList mailed;  // what stays in downDomains for the mail
        QStringList listedAfter;
    } cases[] = {
        {"one listed, two new",
         true,
         {"a.test"},
         {"a.test", "b.test", "c.test"},
         {"b.test", "c.test"},
         {"a.test", "b.test", "c.test"}},
        {"order does not matter",
         true,
         {"a.test"},
         {"b.test", "a.test", "c.test"},
         {"b.test", "c.test"},
         {"a.test", "b.test", "c.test"}},
        {"all listed: no mail",
         true,
         {"a.test", "b.test"},
         {"a.test", "b.test"},
         {},
         {"a.test", "b.test"}},
        {"a subdomain is judged by itself",
         true,
         {"example.test"},
         {"www.example.test", "example.test"},
         {"www.example.test"},
         {"example.test", "www.example.test"}},
        {"a domain twice in one scan is mailed once",
         true,
         {},
         {"d.test", "d.test"},
         {"d.test"},
         {"d.test"}},
        {"mail off changes nothing",
         false,
         {"a.test"},
         {"a.test", "b.test"},
         {"a.test", "b.test"},
         {"a.test"}},
        {"no offline domain", true, {"a.test"}, {}, {}, {"a.test"}},
    };
    // Each case gets its own TestHome and tmrScan, and every global the call reads is set again,
    // so no case sees another's state.
    for (const Case& c : cases) {
        TestHome home;
        // Nothing listens here: the mail fails quietly, which is all the list needs.
        writeAccountFile(home, TestAccount::withoutLogin(9));
        tmrScan scan;
        theTimer = &scan;
        sendEmail = c.mailOn;
        email = "me@example.test";
        // The set-up and the expectation both keep an empty string ahead of the listed domains.
        domainNotified = QStringList{QString()} + c.listedBefore;
        scan.downDomains = lines(c.offline);

        doNotifications();
        // In the "twice in one scan" case, d.test is offline twice and not yet listed, so it stays
        // in the mail text once and joins the list once.
        EXPECT_EQ(scan.downDomains, lines(c.mailed)) << c.name;
        EXPECT_EQ(domainNotified, QStringList{QString()} + c.listedAfter) << c.name;
        // Cleared before scan goes out of scope at the end of the iteration, so the global never
        // points at a destroyed scan.
        theTimer = nullptr;
    }
}
