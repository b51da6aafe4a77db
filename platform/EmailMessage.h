#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QStringList>

namespace platform {

// One plain-text mail.
struct EmailMessage {
    QStringList recipients;  // To, in order
    QString FromAddress;     // "Display Name <address>" or a bare address
    QString Subject;
    QString BodyPlainText;  // line ends CR, LF or CRLF; sent as CRLF

    void AddRecipient(const QString& address) { recipients.append(address); }
};

// How SMTPSocket puts a message on the wire.
namespace email {

// Why the client will not send this message (it could inject commands or headers, or has
// nobody to go to); empty when it will.
QString refusalOf(const EmailMessage& message);

// The message as the transport takes it: the addresses for MAIL FROM and RCPT TO, in angle
// brackets, and the data: headers (an RFC 2047 subject when it is not plain ASCII), an empty line
// and the body, with CRLF line ends and no dot-stuffing.
struct Envelope {
    QByteArray from;
    QByteArrayList recipients;
    QByteArray data;
};
Envelope envelopeOf(const EmailMessage& message);

}  // namespace email

}  // namespace platform
