#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

namespace platform {

// One plain-text mail.
struct EmailMessage {
    QStringList recipients;  // To, in order
    QString FromAddress;     // "Display Name <address>" or a bare address
    QString Subject;
    QString BodyPlainText;  // line ends CR, LF or CRLF; sent as CRLF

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

    // Messages leave the queue as they are tried; after an Error that ends the exchange, the
    // untried ones stay in Messages.
    void SendMail();
    bool IsSending() const;
    // The socket frees itself once its exchange is over; nobody needs to hold it.
    void releaseWhenDone();

    // The exchange fails when no byte goes to or comes from the server for this long.
    static constexpr std::chrono::milliseconds kNoProgressLimit{30000};
    // For tests: a shorter limit, set before SendMail.
    void setNoProgressLimit(std::chrono::milliseconds limit) { noProgressLimit_ = limit; }

protected:
    virtual void Event_MessageSent(const EmailMessage&) {}
    // The server refused: its reply code, its reply text (with the code) and the message. The
    // next message is still tried.
    virtual void Event_ServerError(int /*code*/, const QString& /*reply*/, const EmailMessage&) {}
    // The exchange failed without a server refusal: no connection, a broken connection, no
    // progress for 30 s, TLS failure, or a message the client refuses to send. A refused message
    // is skipped and the others still go; any other Error ends the exchange.
    virtual void Event_Error(const QString& /*description*/) {}
    // Every queued message has been tried and the connection is closed. An exchange ends with
    // either this or an Error that stops it.
    virtual void Event_MailSent() {}

private:
    struct Exchange;
    struct Transfer;

    void start();
    void sendNext();
    void drive(int socket, int events);
    void finishTransfer(int result);
    void checkProgress();
    void end(const QString& error);

    std::unique_ptr<Exchange> exchange_;
    std::chrono::milliseconds noProgressLimit_ = kNoProgressLimit;
    bool releaseWhenDone_ = false;
};

}  // namespace platform
