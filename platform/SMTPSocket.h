#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

#include "platform/EmailMessage.h"

namespace platform {

// An SMTP client that never holds up the main event loop. SendMail returns at once; the socket
// connects, greets, logs in (AUTH PLAIN or LOGIN) when a username is set, sends every queued
// message to all its recipients, then says QUIT and disconnects. The dialogue with the server
// runs on a thread of its own; every event comes from the main event loop.
class SMTPSocket : public QObject {
public:
    enum class Security { Auto, Required, Off };

    explicit SMTPSocket(QObject* parent = nullptr);
    // At any time, even from inside one of its events: no event follows, the connection is cut,
    // and nothing waits on the server.
    ~SMTPSocket() override;

    QString Address;
    int Port = 25;
    QString Username;
    QString Password;
    // Auto: STARTTLS with a verified certificate, except on a loopback host, where plain TCP is
    // used. Required: always STARTTLS. Off: plain TCP. On port 465, Auto and Required mean TLS
    // from the first byte (implicit TLS), verified the same way, on a loopback host too.
    Security TLS = Security::Auto;
    QList<EmailMessage> Messages;

    // Messages leave the queue as they are tried, one after the other; those queued while an
    // exchange is under way go out in it. After an Error that ends the exchange, the untried
    // ones stay in Messages.
    void SendMail();
    bool IsSending() const;
    // The socket frees itself once its exchange is over; nobody needs to hold it.
    void releaseWhenDone();

    // The exchange fails when no byte goes to or comes from the server for this long; it is
    // noticed within about a second.
    static constexpr std::chrono::milliseconds kNoProgressLimit{30000};
    // For tests: a shorter limit, set before SendMail.
    void setNoProgressLimit(std::chrono::milliseconds limit) { noProgressLimit_ = limit; }
    // For tests: from the next SendMail on, every socket trusts only the certificate
    // authorities in this PEM file; empty gives back the system's.
    static void setCaFile(const QString& path) { caFile_ = path; }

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
    struct Exchange;  // shared with the thread that talks to the server
    struct Outcome;   // of one message on the wire

    void start();
    void sendNext();
    void finishTransfer(const Outcome& outcome);
    void end(const QString& error);

    std::shared_ptr<Exchange> exchange_;
    std::chrono::milliseconds noProgressLimit_ = kNoProgressLimit;
    static inline QString caFile_;
    bool releaseWhenDone_ = false;
};

}  // namespace platform
