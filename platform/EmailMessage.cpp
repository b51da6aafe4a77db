/*
 * Turns an EmailMessage into the bytes an SMTP client sends: the addresses for MAIL FROM and RCPT
 * TO, and the DATA content. refusalOf is the check to make first, since envelopeOf does not call
 * it and copies the subject and addresses into header lines and bracketed addresses unchanged; a
 * CR, LF or NUL there would end a line early. envelopeOf builds the headers through wireMessage,
 * each ending in CRLF, encodes the subject per RFC 2047 only when it is not ASCII, and converts
 * the body's line ends to CRLF.
 */
#include "platform/EmailMessage.h"

#include <QDateTime>
#include <QUuid>
#include <algorithm>
#include <cctype>

namespace platform::email {

namespace {

// The address inside the angle brackets of "Name <address>", or the whole text.
QString mailbox(const QString& address) {
    const qsizetype open = address.lastIndexOf('<');
    const qsizetype close = address.indexOf('>', open);
    if (open >= 0 && close > open) return address.mid(open + 1, close - open - 1).trimmed();
    return address.trimmed();
}

bool hasBreakOrNul(const QString& text) {
    return text.contains(QChar('\r')) || text.contains(QChar('\n')) || text.contains(QChar(0));
}

QByteArray crlfLines(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size() + in.size() / 16);
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\r' || in[i] == '\n') {
            out += "\r\n";
            // A CR followed by LF is taken as one line end, so "a\r\nb", "a\rb" and "a\nb" all
            // become "a\r\nb".
            if (in[i] == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

// RFC 2047 encoded words for a subject that is not plain ASCII, each at most 75 characters
// long and never splitting a UTF-8 sequence.
QByteArray encodedSubject(const QString& subject) {
    const QByteArray utf8 = subject.toUtf8();
    if (std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return uchar(c) < 0x80; }))
        return utf8;
    QByteArray out;
    for (qsizetype start = 0; start < utf8.size();) {
        // 45 bytes encode to 60 Base64 characters; with the 12 characters of the =?UTF-8?B? and ?=
        // wrapper that makes 72, within 75.
        qsizetype end = std::min<qsizetype>(start + 45, utf8.size());
        while (end < utf8.size() && (uchar(utf8[end]) & 0xC0) == 0x80) --end;
        // Each later word goes on a folded line, CRLF followed by a space.
        if (!out.isEmpty()) out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

QByteArray messageId(const QString& from) {
    QByteArray domain = mailbox(from).section('@', -1).toLatin1();
    domain.removeIf([](char c) { return !std::isalnum(uchar(c)) && c != '.' && c != '-'; });
    // With no '@', section returns the whole text, so the contains check is what sends that case
    // to "localhost".
    if (!mailbox(from).contains('@') || domain.isEmpty()) domain = "localhost";
    return '<' + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + domain + '>';
}

QByteArray wireMessage(const EmailMessage& message) {
    QByteArray out;
    const auto header = [&out](const char* name, const QByteArray& value) {
        out += name + QByteArrayLiteral(": ") + value + "\r\n";
    };
    header("Date", QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    header("From", message.FromAddress.toUtf8());
    header("To", message.recipients.join(QStringLiteral(", ")).toUtf8());
    header("Subject", encodedSubject(message.Subject));
    header("Message-ID", messageId(message.FromAddress));
    header("MIME-Version", "1.0");
    header("Content-Type", "text/plain; charset=UTF-8");
    header("Content-Transfer-Encoding", "8bit");
    // The empty line separates the headers from the body.
    return out + "\r\n" + crlfLines(message.BodyPlainText);
}

QByteArray angleAddress(const QString& address) {
    return '<' + mailbox(address).toUtf8() + '>';
}

}  // namespace

QString refusalOf(const EmailMessage& message) {
    if (message.recipients.isEmpty())
        return QStringLiteral("A message was not sent: it has no recipient.");
    if (hasBreakOrNul(message.Subject))
        return QStringLiteral("A message was not sent: its subject holds a line break or NUL.");
    const auto badAddress = [](const QString& a) {
        // An address is also bad when nothing is left after trimming, for example "Name <>" or
        // only spaces.
        return hasBreakOrNul(a) || mailbox(a).isEmpty();
    };
    if (hasBreakOrNul(message.FromAddress) ||
        std::any_of(message.recipients.cbegin(), message.recipients.cend(), badAddress))
        return QStringLiteral(
            "A message was not sent: an address is empty or holds a line break "
            "or NUL.");
    return {};
}

Envelope envelopeOf(const EmailMessage& message) {
    Envelope envelope{angleAddress(message.FromAddress), {}, wireMessage(message)};
    for (const QString& recipient : message.recipients)
        envelope.recipients.append(angleAddress(recipient));
    return envelope;
}

}  // namespace platform::email
