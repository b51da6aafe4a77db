// The SMTP socket against a real SMTP server (aiosmtpd) on 127.0.0.1.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>

#include "platform/SMTPSocket.h"
#include "scanner/AccountSettings.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/SmtpTestServer.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"

// Readable failure output for Qt texts.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
// Both overloads let gtest show mismatched Qt values as quoted text in failure output instead of
// its default byte dump.
void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

using namespace std::chrono_literals;
using platform::EmailMessage;
using platform::SMTPSocket;
using Mode = SmtpTestServer::Mode;

namespace {

// What a socket reported; kept outside it, so it can be read after the socket is gone.
struct Events {
    // One Event_ServerError call: the SMTP reply code, the server's reply line and the subject of
    // the refused message.
    struct Refusal {
        int code;
        QString reply;
        QString subject;
    };
    QStringList sent;  // subjects
    QList<Refusal> refusals;
    QStringList errors;
    int mailSent = 0;
    // Stays -1 unless the destructor ran, so a test can tell both whether the socket went and how
    // many MailSent events came before it did.
    int mailSentBeforeDestruction = -1;

    // Errors and refusal replies in one text, used as failure output and to check that a password
    // never appears in anything the socket reported.
    QString allText() const {
        QString text = errors.join('\n');
        for (const Refusal& r : refusals) text += '\n' + r.reply;
        return text;
    }
};

// Records every callback into an Events owned by the test, so the record survives the socket. With
// deleteOnFirstEvent set, it deletes itself inside the first MessageSent or ServerError, which
// checks that SMTPSocket touches nothing of its own after raising those events.
class RecordingSocket : public SMTPSocket {
public:
    explicit RecordingSocket(Events& events) : events_(events) {}
    ~RecordingSocket() override { events_.mailSentBeforeDestruction = events_.mailSent; }

    bool deleteOnFirstEvent = false;  // as a window closing on the first news might

protected:
    void Event_MessageSent(const EmailMessage& m) override {
        events_.sent.append(m.Subject);
        if (deleteOnFirstEvent) delete this;
    }
    void Event_ServerError(int code, const QString& reply, const EmailMessage& m) override {
        events_.refusals.append({code, reply, m.Subject});
        if (deleteOnFirstEvent) delete this;
    }
    // Only MessageSent and ServerError honour deleteOnFirstEvent; an error never deletes the
    // socket.
    void Event_Error(const QString& description) override { events_.errors.append(description); }
    void Event_MailSent() override { ++events_.mailSent; }

private:
    Events& events_;
};

// The From carries a display name, so tests can check that the envelope sender is the bare address
// while the header keeps the name.
EmailMessage mail(const QString& subject, const QStringList& to = {"owner@example.test"},
                  const QString& body = QStringLiteral("Body")) {
    EmailMessage m;
    m.recipients = to;
    m.FromAddress = QStringLiteral("TARQ <noreply@tarq.test>");
    m.Subject = subject;
    m.BodyPlainText = body;
    return m;
}

// A plain loopback connection to a test server; tests about TLS or other hosts set Address, Port
// and TLS themselves.
void pointAt(SMTPSocket& socket, quint16 port) {
    socket.Address = QStringLiteral("127.0.0.1");
    socket.Port = port;
    socket.TLS = SMTPSocket::Security::Off;
}

// Returns false if the exchange is still running after 8 seconds. Callers wrap it in ASSERT so
// later checks never read a half-finished state.
bool runToEnd(const SMTPSocket& socket) {
    return waitUntil([&] { return !socket.IsSending(); }, 8000);
}

// Matches any CR not followed by LF, or any LF not preceded by CR. fromLatin1 maps each byte to
// one character, so non-ASCII bytes cannot merge or shift a match.
bool allLineEndsAreCrlf(const QByteArray& data) {
    return !QRegularExpression(QStringLiteral("\r(?!\n)|(?<!\r)\n"))
                .match(QString::fromLatin1(data))
                .hasMatch();
}

// Each test gets a fresh TestHome and Events. Loops that need a clean record per case declare a
// local Events, which hides this member.
class SmtpSocket : public ::testing::Test {
protected:
    TestHome home;
    Events events;
};

}  // namespace

// Expected body: every CR, LF or CRLF becomes CRLF, and "\r\r" becomes an empty line. A lone "."
// line would end DATA early, and "..two dots" would lose a dot, unless the socket dot-stuffs them,
// so their arriving unchanged proves the escaping.
TEST_F(SmtpSocket, DeliversToEveryRecipientWithHeadersAndCrlfLineEnds) {
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    RecordingSocket socket(events);
    pointAt(socket, server.port());
    // CR, LF and CRLF line ends; a lone dot and a leading dot, which must survive the transfer.
    socket.Messages.append(mail(
        QStringLiteral("Domain Update!"),
        {"first@example.test", "Second Person <second@example.test>"},
        QStringLiteral("The following domains may be offline:\r\rnorth.example\r\nsouth.example\n"
                       ".\r..two dots\rend\r")));
    socket.SendMail();
    // IsSending is already true when SendMail returns, so the exchange runs asynchronously instead
    // of blocking the call.
    EXPECT_TRUE(socket.IsSending());
    ASSERT_TRUE(runToEnd(socket));

    EXPECT_EQ(events.sent, QStringList{"Domain Update!"});
    EXPECT_EQ(events.mailSent, 1);
    EXPECT_TRUE(events.errors.isEmpty()) << events.errors.join('\n').toStdString();
    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1);
    const auto& m = messages[0];
    EXPECT_EQ(m.mailFrom, "noreply@tarq.test");
    // The envelope carries bare addresses with the display name stripped, while the To header
    // keeps both recipients as given, joined by ", ".
    EXPECT_EQ(m.recipients, (QStringList{"first@example.test", "second@example.test"}));
    EXPECT_EQ(m.headers.value("From"), "TARQ <noreply@tarq.test>");
    EXPECT_EQ(m.headers.value("To"), "first@example.test, Second Person <second@example.test>");
    EXPECT_EQ(m.headers.value("Subject"), "Domain Update!");
    // Only the head is searched, up to and including the CRLF of its last line. Each required line
    // must be framed by CRLFs, so it must be a whole header line and not part of another.
    for (const char* line :
         {"\r\nMIME-Version: 1.0\r\n", "\r\nContent-Type: text/plain; charset=UTF-8\r\n",
          "\r\nContent-Transfer-Encoding: 8bit\r\n"})
        EXPECT_TRUE(m.data.left(m.data.indexOf("\r\n\r\n") + 2).contains(line)) << line;
    const QDateTime date = QDateTime::fromString(m.headers.value("Date"), Qt::ISODate);
    ASSERT_TRUE(date.isValid()) << m.data.toStdString();
    // The Date header must parse and lie within 300 seconds of now, in either direction.
    EXPECT_LT(std::abs(date.secsTo(QDateTime::currentDateTime())), 300);
    // Exactly one bracketed id with no spaces or extra "@", whose domain is taken from the From
    // address.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^<[^<>@\\s]+@tarq\\.test>$"))
                    .match(m.headers.value("Message-ID"))
                    .hasMatch())
        << m.headers.value("Message-ID").toStdString();
    EXPECT_EQ(m.body(),
              "The following domains may be offline:\r\n\r\nnorth.example\r\nsouth.example\r\n"
              ".\r\n..two dots\r\nend\r\n");
    EXPECT_TRUE(allLineEndsAreCrlf(m.data)) << m.data.toStdString();
}

TEST_F(SmtpSocket, QueuedMessagesGoInOrderOverOneConnection) {
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    RecordingSocket socket(events);
    pointAt(socket, server.port());
    for (const char* subject : {"one", "two", "three"}) socket.Messages.append(mail(subject));
    socket.SendMail();
    ASSERT_TRUE(runToEnd(socket));

    EXPECT_EQ(events.sent, (QStringList{"one", "two", "three"}));
    // MailSent fires once for the whole queue; each message raises its own MessageSent instead.
    EXPECT_EQ(events.mailSent, 1);
    // Delivered messages are removed from Messages as they go.
    EXPECT_TRUE(socket.Messages.isEmpty());
    QStringList received;
    for (const auto& m : server.messages()) received.append(m.headers.value("Subject"));
    EXPECT_EQ(received, (QStringList{"one", "two", "three"}));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.quits(), 1);  // said before MailSent
}

// 40 é (80 UTF-8 bytes), a space and 30 ✓ (90 bytes) make a 171-byte subject, about 228 base64
// characters. "=?UTF-8?B?" and "?=" take 12 of an encoded word's 75, leaving at most 63, so the
// socket must split this subject over at least four words.
TEST_F(SmtpSocket, SubjectIsEncodedOnlyWhenNotPlainAscii) {
    const QString longSubject = QString(40, QChar(0x00E9)) + " " + QString(30, QChar(0x2713));
    const QList<QString> subjects{"Domain Update!", QStringLiteral("Domäne offline: café ✓"),
                                  longSubject};
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    RecordingSocket socket(events);
    pointAt(socket, server.port());
    for (const QString& subject : subjects) socket.Messages.append(mail(subject));
    socket.SendMail();
    ASSERT_TRUE(runToEnd(socket));

    const auto messages = server.messages();
    ASSERT_EQ(messages.size(), subjects.size());
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        SCOPED_TRACE(subjects[i].toStdString());
        // The server decodes encoded words, so every subject must read back exactly, whichever
        // form it was sent in.
        EXPECT_EQ(messages[i].headers.value("Subject"), subjects[i]);
        const QByteArray head = messages[i].data.left(messages[i].data.indexOf("\r\n\r\n"));
        const bool ascii = subjects[i] == "Domain Update!";
        // The raw UTF-8 subject appears in the head only for the plain ASCII one; the others must
        // be encoded.
        EXPECT_EQ(head.contains("Subject: " + subjects[i].toUtf8()), ascii);
        EXPECT_TRUE(
            std::all_of(head.cbegin(), head.cend(), [](char c) { return uchar(c) < 0x80; }));
        // RFC 2047: no encoded word longer than 75 characters.
        auto words = QRegularExpression(QStringLiteral("=\\?UTF-8\\?B\\?[^?]*\\?="))
                         .globalMatch(QString::fromLatin1(head));
        while (words.hasNext()) EXPECT_LE(words.next().capturedLength(), 75);
    }
}

// Runs against servers offering only PLAIN, only LOGIN, and both. The socket must log in with one
// of the offered mechanisms, be accepted, and write nothing to stderr during the exchange.
TEST_F(SmtpSocket, LogsInWithWhicheverOfPlainAndLoginTheServerOffers) {
    const QList<QStringList> offers{{"PLAIN"}, {"LOGIN"}, {"PLAIN", "LOGIN"}};
    for (const QStringList& offered : offers) {
        SCOPED_TRACE(offered.join(',').toStdString());
        SmtpTestServer server({Mode::Accept, "alert", "s3cret pass", offered, {}});
        ASSERT_TRUE(server.isRunning());
        Events events;
        RecordingSocket socket(events);
        pointAt(socket, server.port());
        socket.Username = "alert";
        socket.Password = "s3cret pass";
        socket.Messages.append(mail("after login"));
        StderrCapture capture(home.home() + "/stderr");
        socket.SendMail();
        ASSERT_TRUE(runToEnd(socket));
        EXPECT_EQ(capture.finish(), QByteArray());

        EXPECT_EQ(events.sent, QStringList{"after login"});
        EXPECT_TRUE(events.errors.isEmpty()) << events.allText().toStdString();
        EXPECT_EQ(server.messages().size(), 1);
        const auto logins = server.logins();
        ASSERT_EQ(logins.size(), 1);
        EXPECT_TRUE(logins[0].accepted);
        EXPECT_EQ(logins[0].login, "alert");
        EXPECT_TRUE(offered.contains(logins[0].mechanism));
    }
}

TEST_F(SmtpSocket, ServerRefusalsComeAsServerErrorsAndTheNextMessageIsStillTried) {
    struct Case {
        const char* name;
        SmtpTestServer::Options server;
        QString username, password;
        int code;
        QString reply;
        int delivered;  // of the two messages; the first goes to refused@example.test
    };
    const QList<Case> cases{
        {"wrong password",
         {Mode::Accept, "alert", "right", {"PLAIN", "LOGIN"}, {}},
         "alert",
         "wrong-secret",
         535,
         "535 5.7.8 Authentication credentials invalid",
         0},
        {"login refused",
         {Mode::RefuseLogin, "alert", "right", {"PLAIN", "LOGIN"}, {}},
         "alert",
         "right",
         535,
         "535 5.7.8 Authentication credentials invalid",
         0},
        {"login required, none given",
         {Mode::Accept, "alert", "right", {"PLAIN"}, {}},
         {},
         {},
         530,
         "530 5.7.0 Authentication required",
         0},
        {"recipient refused",
         {Mode::RefuseRecipient, {}, {}, {"PLAIN"}, "refused@example.test"},
         {},
         {},
         550,
         "550 5.1.1 <refused@example.test>: Recipient address rejected: no such user",
         1},
        {"message refused after its data",
         {Mode::RefuseData, {}, {}, {"PLAIN"}, {}},
         {},
         {},
         554,
         "554 5.6.0 Message refused: content rejected",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(c.server);
        ASSERT_TRUE(server.isRunning());
        Events events;
        RecordingSocket socket(events);
        pointAt(socket, server.port());
        socket.Username = c.username;
        socket.Password = c.password;
        socket.Messages = {mail("first", {"refused@example.test"}),
                           mail("second", {"ok@example.test"})};
        StderrCapture capture(home.home() + "/stderr");
        socket.SendMail();
        ASSERT_TRUE(runToEnd(socket));
        EXPECT_EQ(capture.finish(), QByteArray());

        ASSERT_FALSE(events.refusals.isEmpty());
        EXPECT_EQ(events.refusals[0].code, c.code);
        EXPECT_EQ(events.refusals[0].reply, c.reply);
        EXPECT_EQ(events.refusals[0].subject, "first");
        // Each queued message ends as either a refusal or a delivery, so the two counts always add
        // up to two.
        EXPECT_EQ(events.refusals.size(), 2 - c.delivered);
        EXPECT_EQ(events.sent.size(), c.delivered);
        EXPECT_EQ(server.messages().size(), c.delivered);
        // Refusals never come as Event_Error, and MailSent still fires once because the whole
        // queue was gone through.
        EXPECT_TRUE(events.errors.isEmpty()) << events.allText().toStdString();
        EXPECT_EQ(events.mailSent, 1);
        if (!c.password.isEmpty()) {
            // The password must not appear in any reply or error text that the socket passed on.
            EXPECT_FALSE(events.allText().contains(c.password));
        }
    }
}

// Each case must end in exactly one Event_Error naming the port, with no delivery, no refusal and
// no MailSent. The message that failed is dropped from Messages, while "second" stays queued and
// untried.
TEST_F(SmtpSocket, ConnectionFailuresEndTheExchangeWithAnError) {
    struct Case {
        const char* name;
        Mode mode;  // RefuseLogin stands for "no server at all": its port is not used
        SMTPSocket::Security tls;
        bool loggedIn;
        bool starttls = false;
    };
    const QList<Case> cases{
        {"server never answers", Mode::Silent, SMTPSocket::Security::Off, false},
        {"nothing listening", Mode::RefuseLogin, SMTPSocket::Security::Off, false},
        {"TLS required, server offers none", Mode::Accept, SMTPSocket::Security::Required, false},
        {"TLS required, certificate not trusted", Mode::Accept, SMTPSocket::Security::Required,
         false, true},
        // curl waits for this reply without returning, on the worker; the limit still ends it.
        {"server never answers the message", Mode::SilentAfterData, SMTPSocket::Security::Off,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server({c.mode, "alert", "pw", {"PLAIN", "LOGIN"}, {}, c.starttls});
        ASSERT_TRUE(server.isRunning());
        const bool listening = c.mode != Mode::RefuseLogin;
        Events events;
        RecordingSocket socket(events);
        pointAt(socket, listening ? server.port() : closedLoopbackPort());
        socket.TLS = c.tls;
        socket.Username = "alert";
        socket.Password = "pw";
        socket.setNoProgressLimit(300ms);
        socket.Messages = {mail("first"), mail("second")};

        // A 10 ms timer counts turns of the event loop during the exchange. Ten ticks over the 300
        // ms silence show that SendMail's waiting did not block the loop.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        QElapsedTimer clock;
        clock.start();
        socket.SendMail();
        ASSERT_TRUE(runToEnd(socket));

        ASSERT_EQ(events.errors.size(), 1) << events.allText().toStdString();
        EXPECT_TRUE(events.errors[0].contains(QString::number(socket.Port)));
        EXPECT_TRUE(events.refusals.isEmpty());
        EXPECT_TRUE(events.sent.isEmpty());
        EXPECT_EQ(events.mailSent, 0);
        ASSERT_EQ(socket.Messages.size(), 1);  // the second was never tried
        EXPECT_EQ(socket.Messages[0].Subject, "second");
        EXPECT_EQ(server.logins().size(), c.loggedIn ? 1 : 0);  // never a login in the clear
        EXPECT_TRUE(server.messages().isEmpty());
        if (listening) {
            EXPECT_EQ(server.connections(), 1);
        }
        if (c.mode == Mode::Silent || c.mode == Mode::SilentAfterData) {
            // The 300 ms no-progress limit is what ends a silent exchange, so it cannot end
            // sooner.
            EXPECT_GE(clock.elapsed(), 300);
        }
        if (c.mode == Mode::Silent) {
            EXPECT_GE(ticks, 10);  // the event loop kept turning while the server was silent
        }
    }
}

TEST_F(SmtpSocket, MainLoopKeepsTurningWhileTheServerSitsOnTheMessage) {
    // The server takes the message's data and never answers it. curl waits for that reply
    // without returning; the main loop must not wait with it, nor when the socket goes meanwhile.
    SmtpTestServer server({Mode::SilentAfterData, {}, {}, {"PLAIN"}, {}});
    ASSERT_TRUE(server.isRunning());
    QPointer<RecordingSocket> socket = new RecordingSocket(events);
    pointAt(*socket, server.port());
    socket->setNoProgressLimit(3s);  // well past the wait below: the exchange still hangs
    socket->Messages = {mail("held"), mail("after")};

    QElapsedTimer clock;
    qint64 lastTick = 0;
    // A 1 ms precise timer records the longest gap between turns of the loop.
    qint64 longestGap = 0;  // ms between two turns of the loop
    int ticks = 0;
    const auto tick = [&] {
        const qint64 now = clock.elapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        ++ticks;
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, tick);
    clock.start();
    ticker.start(1);
    socket->SendMail();
    // Waits until the server holds the first message's data, which is when curl starts waiting for
    // a reply that never comes.
    ASSERT_TRUE(waitUntil([&] { return server.dataReceived() == 1; }));
    const int ticksBeforeHang = ticks;
    // With an always-false predicate, waitUntil serves as a 150 ms pause, during which ticks must
    // keep arriving.
    waitUntil([] { return false; }, 150);
    const int ticksDuringHang = ticks - ticksBeforeHang;
    EXPECT_TRUE(socket->IsSending());
    delete socket;  // while curl waits on the server
    waitUntil([] { return false; }, 50);
    ticker.stop();
    // A last tick after the timer stops records the gap spanning the delete and the final pause,
    // so a destructor that blocked would show in longestGap.
    tick();

    EXPECT_GT(ticksDuringHang, 0);
    // A gap under 1000 ms means neither the hang nor deleting the socket held the loop for long.
    EXPECT_LT(longestGap, 1000);
    // After deletion no event may arrive, neither a late MessageSent nor an error from the
    // abandoned exchange.
    EXPECT_TRUE(events.sent.isEmpty());
    EXPECT_TRUE(events.errors.isEmpty());
    EXPECT_EQ(events.mailSent, 0);
    EXPECT_EQ(server.dataReceived(), 1);  // the second message never went
}

TEST_F(SmtpSocket, AutoSecurityGoesPlainOnlyToALoopbackHost) {
    struct Case {
        const char* host;
        bool plain;
    };
    // The server offers STARTTLS with a certificate nobody trusts. 2130706433 is 127.0.0.1 written
    // as one number: it still reaches loopback, but it is not taken for a loopback name, so
    // STARTTLS is required and the certificate fails.
    for (const Case& c :
         {Case{"127.0.0.1", true}, Case{"localhost", true}, Case{"2130706433", false}}) {
        SCOPED_TRACE(c.host);
        SmtpTestServer server({Mode::Accept, "alert", "pw", {"PLAIN", "LOGIN"}, {}, true});
        ASSERT_TRUE(server.isRunning());
        Events events;
        RecordingSocket socket(events);
        socket.Address = c.host;
        socket.Port = server.port();
        socket.Username = "alert";
        socket.Password = "pw";
        socket.TLS = SMTPSocket::Security::Auto;
        socket.Messages.append(mail("auto"));
        socket.SendMail();
        ASSERT_TRUE(runToEnd(socket));
        // A plain host gives one delivery, no error and one login. Otherwise there is one error
        // and no login, yet one connection either way, because the failure comes after connecting.
        EXPECT_EQ(events.sent.size(), c.plain ? 1 : 0) << events.allText().toStdString();
        EXPECT_EQ(events.errors.size(), c.plain ? 0 : 1);
        EXPECT_EQ(server.logins().size(), c.plain ? 1 : 0);
        EXPECT_EQ(server.connections(), 1);
    }
}

// Cases run STARTTLS on a free port or implicit TLS on port 465, with the server's CA trusted or
// not. A trusted CA gives a delivery whose login and message are both marked TLS. An untrusted CA
// gives one error, no login and no message, whether TLS is Auto or Required.
TEST_F(SmtpSocket, TlsIsVerifiedAgainstTheTrustedCertificateAuthorities) {
    struct Case {
        const char* name;
        bool implicitTls;  // the server on port 465, else STARTTLS on a free port
        SMTPSocket::Security tls;
        bool trusted;  // the socket trusts the server's CA
        bool delivered;
    };
    const QList<Case> cases{
        {"STARTTLS required, trusted", false, SMTPSocket::Security::Required, true, true},
        {"STARTTLS required, not trusted", false, SMTPSocket::Security::Required, false, false},
        {"port 465, auto, trusted", true, SMTPSocket::Security::Auto, true, true},
        {"port 465, required, trusted", true, SMTPSocket::Security::Required, true, true},
        {"port 465, auto, not trusted", true, SMTPSocket::Security::Auto, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer::Options options{Mode::Accept, "alert", "pw", {"PLAIN", "LOGIN"}, {}};
        options.starttls = !c.implicitTls;
        options.implicitTls = c.implicitTls;
        if (c.implicitTls) {
            options.host = randomLoopbackAddress();
            options.port = 465;
        }
        SmtpTestServer server(options);
        // Binding port 465 needs privilege, so a non-root run that could not start the server
        // skips. As root, a failure to start is a real failure.
        if (c.implicitTls && !server.isRunning() && ::geteuid() != 0)
            GTEST_SKIP() << "port 465 needs root here";
        ASSERT_TRUE(server.isRunning());
        Events events;
        RecordingSocket socket(events);
        socket.Address = options.host;
        socket.Port = server.port();
        socket.TLS = c.tls;
        socket.Username = "alert";
        socket.Password = "pw";
        socket.setNoProgressLimit(3s);
        // The CA file is set on the class rather than the socket, so it is cleared right after the
        // exchange to keep it out of later cases and tests.
        SMTPSocket::setCaFile(c.trusted ? server.caFile() : QString());
        socket.Messages.append(mail("under TLS"));
        socket.SendMail();
        ASSERT_TRUE(runToEnd(socket));
        SMTPSocket::setCaFile({});

        EXPECT_EQ(events.sent.size(), c.delivered ? 1 : 0) << events.allText().toStdString();
        EXPECT_EQ(events.errors.size(), c.delivered ? 0 : 1);
        const auto logins = server.logins();
        ASSERT_EQ(logins.size(), c.delivered ? 1 : 0);  // never a login in the clear
        const auto messages = server.messages();
        ASSERT_EQ(messages.size(), c.delivered ? 1 : 0);
        if (c.delivered) {
            EXPECT_TRUE(logins[0].tls);
            EXPECT_TRUE(messages[0].tls);
        }
    }
}

// Port 465 alone must not switch TLS on. With TLS Off the exchange stays plain, and the server
// records the message as not under TLS.
TEST_F(SmtpSocket, Port465WithTlsOffIsPlain) {
    SmtpTestServer::Options options;
    options.host = randomLoopbackAddress();
    options.port = 465;
    SmtpTestServer server(options);
    if (!server.isRunning() && ::geteuid() != 0) GTEST_SKIP() << "port 465 needs root here";
    ASSERT_TRUE(server.isRunning());
    RecordingSocket socket(events);
    socket.Address = options.host;
    socket.Port = 465;
    socket.TLS = SMTPSocket::Security::Off;
    socket.Messages.append(mail("plain"));
    socket.SendMail();
    ASSERT_TRUE(runToEnd(socket));
    EXPECT_EQ(events.sent, QStringList{"plain"}) << events.allText().toStdString();
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_FALSE(server.messages()[0].tls);
}

// Each bad message, including one with no recipients, must be refused before any connection is
// made: one error, no delivery, zero connections. MailSent still fires, because the queue was
// worked through.
TEST_F(SmtpSocket, RefusesMessagesThatCouldInjectCommandsOrHeaders) {
    struct Case {
        const char* name;
        EmailMessage message;
    };
    EmailMessage badFrom = mail("from");
    badFrom.FromAddress = "TARQ <noreply@tarq.test>\r\nRCPT TO:<victim@example.test>";
    const QList<Case> cases{
        {"CRLF in subject", mail("Alert\r\nBcc: victim@example.test")},
        {"LF in subject", mail("Alert\nBcc: victim@example.test")},
        {"NUL in subject", mail(QStringLiteral("Alert") + QChar(0) + "x")},
        {"CRLF in from", badFrom},
        {"CR in recipient", mail("to", {"owner@example.test\rDATA"})},
        {"no recipient", mail("nobody", {})},
    };
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events events;
        RecordingSocket socket(events);
        pointAt(socket, server.port());
        socket.Messages.append(c.message);
        socket.SendMail();
        ASSERT_TRUE(runToEnd(socket));
        EXPECT_EQ(events.errors.size(), 1);
        EXPECT_TRUE(events.sent.isEmpty());
        EXPECT_EQ(events.mailSent, 1);  // the queue was gone through: the message was tried
        EXPECT_EQ(server.connections(), 0);
    }
    // The same socket sends the next good message.
    RecordingSocket socket(events);
    pointAt(socket, server.port());
    // The bad message is queued ahead of a good one, so refusing it must not stop the queue. The
    // good message arrives with no trace of the injected text.
    socket.Messages = {cases[0].message, mail("good")};
    socket.SendMail();
    ASSERT_TRUE(runToEnd(socket));
    EXPECT_EQ(events.errors.size(), 1);
    EXPECT_EQ(events.sent, QStringList{"good"});
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_FALSE(server.messages()[0].data.contains("victim"));
}

// releaseWhenDone, called after SendMail, hands ownership to the socket, which must delete itself
// once the exchange ends. mailSentBeforeDestruction of 1 shows that MailSent came before the
// destructor.
TEST_F(SmtpSocket, ReleasedSocketFreesItselfOnceItsExchangeIsOver) {
    SmtpTestServer server;
    ASSERT_TRUE(server.isRunning());
    QPointer<RecordingSocket> socket = new RecordingSocket(events);
    pointAt(*socket, server.port());
    socket->Messages.append(mail("released"));
    socket->SendMail();
    socket->releaseWhenDone();
    ASSERT_TRUE(waitUntil([&] { return socket.isNull(); }));
    EXPECT_EQ(events.mailSentBeforeDestruction, 1);
    EXPECT_EQ(server.messages().size(), 1);
}

TEST_F(SmtpSocket, ReleasedIdleSocketGoesAtOnce) {
    QPointer<RecordingSocket> socket = new RecordingSocket(events);
    // With nothing to send, a released socket is queued for deferred deletion at once; the flush
    // below carries it out.
    socket->releaseWhenDone();
    // Outside a running event loop, deferred deletions wait for an explicit flush.
    EXPECT_TRUE(waitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return socket.isNull();
        },
        1000));
}

// Cases delete the socket from outside while the server stays silent, or from inside its own
// MessageSent or ServerError.
TEST_F(SmtpSocket, DestroyingASocketMidExchangeIsSafe) {
    struct Case {
        const char* name;
        SmtpTestServer::Options server;
        bool fromItsOwnEvent;  // else deleted while the server keeps quiet
    };
    const QList<Case> cases{
        {"while the server is silent", {Mode::Silent, {}, {}, {"PLAIN"}, {}}, false},
        {"from its MessageSent", {Mode::Accept, {}, {}, {"PLAIN"}, {}}, true},
        {"from its ServerError", {Mode::RefuseData, {}, {}, {"PLAIN"}, {}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer server(c.server);
        ASSERT_TRUE(server.isRunning());
        Events events;
        QPointer<RecordingSocket> socket = new RecordingSocket(events);
        pointAt(*socket, server.port());
        // The 200 ms limit lies well inside the 400 ms wait below, so a timer left running by the
        // deleted socket would fire during that wait.
        socket->setNoProgressLimit(200ms);
        socket->deleteOnFirstEvent = c.fromItsOwnEvent;
        socket->Messages = {mail("first"), mail("second")};
        socket->SendMail();
        if (c.fromItsOwnEvent) {
            ASSERT_TRUE(waitUntil([&] { return socket.isNull(); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return server.connections() == 1; }));
            delete socket;
        }
        waitUntil([] { return false; }, 400);  // past the no-progress limit: nothing may fire
        // The only event allowed is the one in which the socket deleted itself.
        EXPECT_EQ(events.sent.size() + events.refusals.size(), c.fromItsOwnEvent ? 1 : 0);
        EXPECT_TRUE(events.errors.isEmpty());
        // MailSent never fires, because the queue was never finished.
        EXPECT_EQ(events.mailSent, 0);
        EXPECT_LE(server.messages().size(), 1);  // the second message never went
    }
}

// Goes end to end through doNotifications. The account file supplies the port, login, password,
// host and sender address, and tmrScan holds the CR-separated list of down domains that goes into
// the body.
TEST_F(SmtpSocket, AlertMailFromDoNotificationsArrives) {
    SmtpTestServer server({Mode::Accept, "tarq", "pw-600", {"PLAIN", "LOGIN"}, {}});
    ASSERT_TRUE(server.isRunning());
    writeAccountFile(home,
                     TestAccount{server.port(), "tarq", "pw-600", "127.0.0.1", "alerts@tarq.test"});

    tmrScan scan;
    scan.downDomains = QStringLiteral("north.example\rsouth.example\r");
    Libraries::theTimer = &scan;
    Libraries::sendEmail = true;
    Libraries::email = "owner@example.test";
    Libraries::sendSMS = false;
    Libraries::doNotifications();
    const bool arrived = waitUntil([&] { return server.messages().size() == 1; });
    // theTimer is cleared before the ASSERT, so a failure cannot leave the global pointing at the
    // local scan.
    Libraries::theTimer = nullptr;
    ASSERT_TRUE(arrived);

    const auto m = server.messages()[0];
    EXPECT_EQ(m.mailFrom, "alerts@tarq.test");
    EXPECT_EQ(m.recipients, QStringList{"owner@example.test"});
    // The From header wraps the account's address in the "TARQ" display name, while the envelope
    // uses the bare address.
    EXPECT_EQ(m.headers.value("From"), "TARQ <alerts@tarq.test>");
    EXPECT_EQ(m.headers.value("Subject"), "Domain Update!");
    // The CR-separated domain list arrives with CRLF line ends, after a heading line and an empty
    // line.
    EXPECT_EQ(m.body(),
              "The following domains may be offline:\r\n\r\nnorth.example\r\nsouth.example\r\n");
    const auto logins = server.logins();
    ASSERT_EQ(logins.size(), 1);
    EXPECT_TRUE(logins[0].accepted);  // the password counted: the file is the owner's alone
}
