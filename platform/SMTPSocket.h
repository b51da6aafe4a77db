#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace platform {

// One plain-text mail.
struct EmailMessage {
    QStringList recipients;  // To, in order
    QString FromAddress;     // "Display Name <address>" or a bare address
    QString Subject;
    QString BodyPlainText;   // line ends CR, LF or CRLF; sent as CRLF

    void AddRecipient(const QString& address) { recipients.append(address); }
};

// An SMTP client driven from the main event loop. SendMail returns at once; the socket
// connects, greets, logs in (AUTH PLAIN or LOGIN) when a username is set, sends every queued
// message to all its recipients, then says QUIT and disconnects.
class SMTPSocket : public QObject {
public:
    enum class Security { Auto, Required, Off };

    explicit SMTPSocket(QObject* parent = nullptr);
    ~SMTPSocket() override;

    QString Address;
    int Port = 25;
    QString Username;
    QString Password;
    // Auto: STARTTLS with a verified certificate, except on a loopback host, where plain TCP is
    // used. Required: always STARTTLS. Off: plain TCP.
    Security TLS = Security::Auto;
    QList<EmailMessage> Messages;

    void SendMail();
    bool IsSending() const;
    // The socket frees itself once its exchange is over; nobody needs to hold it.
    void releaseWhenDone();

protected:
    virtual void Event_MessageSent(const EmailMessage&) {}
    // The server refused: its reply code, its reply text (with the code) and the message.
    virtual void Event_ServerError(int /*code*/, const QString& /*reply*/, const EmailMessage&) {}
    // The exchange failed without a server refusal: no connection, a broken connection, no
    // progress for 30 s, TLS failure, or a message the client refuses to send.
    virtual void Event_Error(const QString& /*description*/) {}
    // Every queued message has been tried and the connection is closed.
    virtual void Event_MailSent() {}

private:
    bool releaseWhenDone_ = false;
};

}  // namespace platform
