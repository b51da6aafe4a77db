#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The test SMTP server (smtp_server.py, aiosmtpd) in a child process on 127.0.0.1 and a free
// port, for as long as this object lives. What it saw is read back for assertions; every record
// is written before the server answers, so it is there as soon as the client has its reply.
class SmtpTestServer {
public:
    enum class Mode { Accept, RefuseLogin, RefuseRecipient, RefuseData, Silent, SilentAfterData };

    struct Options {
        Mode mode = Mode::Accept;
        QString user;  // when set, AUTH is required and this login with `password` succeeds
        QString password;
        QStringList mechanisms{QStringLiteral("PLAIN"), QStringLiteral("LOGIN")};
        QString refusedRecipient;  // for RefuseRecipient
        bool starttls = false;     // offer STARTTLS, with a self-signed certificate
    };

    struct Message {
        QString mailFrom;
        QStringList recipients;
        QByteArray data;  // the bytes received, dot-stuffing undone
        QMap<QString, QString>
            headers;              // as Python's email parser reads them, encoded words decoded
        QByteArray body() const;  // data after the first empty line
    };

    struct Login {
        QString mechanism;
        QString login;
        bool accepted = false;
    };

    SmtpTestServer() : SmtpTestServer(Options()) {}
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    // Whether the server started and told its port.
    bool isRunning() const { return port_ != 0; }
    quint16 port() const { return port_; }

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
