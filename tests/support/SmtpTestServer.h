#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TestHome;

// The test SMTP server (smtp_server.py, aiosmtpd) in a child process on a loopback address and
// a free port (or a given one), for as long as this object lives. What it saw is read back for
// assertions; every record is written before the server answers, so it is there as soon as the
// client has its reply.
class SmtpTestServer {
public:
    enum class Mode { Accept, RefuseLogin, RefuseRecipient, RefuseData, Silent, SilentAfterData };

    struct Options {
        Mode mode = Mode::Accept;
        QString user;  // when set, AUTH is required and this login with `password` succeeds
        QString password;
        QStringList mechanisms{QStringLiteral("PLAIN"), QStringLiteral("LOGIN")};
        QString refusedRecipient;                    // for RefuseRecipient
        bool starttls = false;                       // offer STARTTLS
        bool implicitTls = false;                    // TLS from the first byte, as on port 465
        QString host = QStringLiteral("127.0.0.1");  // a loopback address
        quint16 port = 0;                            // 0: a free one
        int holdReplyMs = 0;  // how long the answer to a message's data waits, as on a slow server
    };

    struct Message {
        QString mailFrom;
        QStringList recipients;
        QByteArray data;  // the bytes received, dot-stuffing undone
        QMap<QString, QString>
            headers;              // as Python's email parser reads them, encoded words decoded
        QByteArray body() const;  // data after the first empty line
        bool tls = false;         // it came under TLS
    };

    struct Login {
        QString mechanism;
        QString login;
        bool accepted = false;
        bool tls = false;
    };

    SmtpTestServer() : SmtpTestServer(Options()) {}
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    // Whether the server started and told its port.
    bool isRunning() const { return port_ != 0; }
    quint16 port() const { return port_; }
    // With TLS: the CA that signed the server's certificate, made for this server alone.
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.pem")); }

    int connections() const;
    int quits() const;         // QUIT commands received
    int dataReceived() const;  // messages whose data came to its end, answered or not
    QList<Login> logins() const;
    QList<Message> messages() const;

private:
    QList<QJsonObject> records(const QString& event) const;

    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
};

// A port on 127.0.0.1 where nothing listens: bound once, then closed.
quint16 closedLoopbackPort();
// An address of the loopback range other than 127.0.0.1, chosen at random, so that servers on a
// fixed port (465) in tests that run at the same time do not meet.
QString randomLoopbackAddress();

// The sending account the program reads (com.brindlecove.tarqmb.conf), here pointing at a test
// server on this machine over plain TCP.
struct TestAccount {
    quint16 port = 0;
    QString user;
    QString password;
    QString host = QStringLiteral("127.0.0.1");
    QString from = QStringLiteral("noreply@tarq.test");
    QString tls = QStringLiteral("off");

    static TestAccount withoutLogin(quint16 port) {
        TestAccount account;
        account.port = port;
        return account;
    }
    QByteArray text() const;
};

// Writes the account file of the test's home; readable by its owner alone, so a password in it
// counts, unless `ownerOnly` is false.
void writeAccountFile(const TestHome& home, const QByteArray& text, bool ownerOnly = true);
inline void writeAccountFile(const TestHome& home, const TestAccount& account) {
    writeAccountFile(home, account.text());
}
