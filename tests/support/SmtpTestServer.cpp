/*
 * Runs smtp_server.py under python3 with arguments built from Options, and reads the port the
 * script prints as its first line. Queries reread the JSON-lines record file in the temporary
 * folder on every call and filter it by its "event" field, so they reflect everything recorded up
 * to that moment. Free helpers pick loopback addresses and closed ports, and write the program's
 * account file.
 */
#include "SmtpTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

#include "TestHome.h"
#include "scanner/AccountSettings.h"

namespace {
// These strings must match the script's --mode values; a value outside the enum gives an empty
// name.
QString modeName(SmtpTestServer::Mode mode) {
    switch (mode) {
        case SmtpTestServer::Mode::Accept:
            return QStringLiteral("accept");
        case SmtpTestServer::Mode::RefuseLogin:
            return QStringLiteral("refuse-login");
        case SmtpTestServer::Mode::RefuseRecipient:
            return QStringLiteral("refuse-recipient");
        case SmtpTestServer::Mode::RefuseData:
            return QStringLiteral("refuse-data");
        case SmtpTestServer::Mode::Silent:
            return QStringLiteral("silent");
        case SmtpTestServer::Mode::SilentAfterData:
            return QStringLiteral("silent-after-data");
    }
    return {};
}

// The record file lives in dir_ and goes away with the object.
QString recordPath(const QTemporaryDir& dir) {
    return dir.filePath(QStringLiteral("received.jsonl"));
}
}  // namespace

SmtpTestServer::SmtpTestServer(const Options& options) {
    // Every option is passed even when empty; an unset user becomes "--user" followed by an empty
    // argument.
    QStringList arguments{
        QStringLiteral(TARQ_TEST_SUPPORT_DIR "/smtp_server.py"),
        QStringLiteral("--record"),
        recordPath(dir_),
        QStringLiteral("--mode"),
        modeName(options.mode),
        QStringLiteral("--user"),
        options.user,
        QStringLiteral("--password"),
        options.password,
        QStringLiteral("--mechanisms"),
        options.mechanisms.join(','),
        QStringLiteral("--refused"),
        options.refusedRecipient,
    };
    // implicitTls wins when both TLS flags are set. The hold is passed in seconds: 1500 ms becomes
    // "1.5".
    arguments << QStringLiteral("--tls")
              << (options.implicitTls ? QStringLiteral("implicit")
                  : options.starttls  ? QStringLiteral("starttls")
                                      : QStringLiteral("none"))
              << QStringLiteral("--host") << options.host << QStringLiteral("--port")
              << QString::number(options.port) << QStringLiteral("--hold-reply")
              << QString::number(options.holdReplyMs / 1000.0);
    // The server's errors belong in the test's output; its stdin stays open as its lifeline.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startChild(process_, QStringLiteral("/usr/bin/python3"), arguments);
    // A first line that is not a number gives 0 from toUInt, which isRunning reads as not started.
    port_ = quint16(firstLineOf(process_).toUInt());
}

SmtpTestServer::~SmtpTestServer() {
    stopProcess(process_, true);  // end of file on its stdin: the server stops by itself
}

QList<QJsonObject> SmtpTestServer::records(const QString& event) const {
    QFile file(recordPath(dir_));
    QList<QJsonObject> found;
    if (!file.open(QIODevice::ReadOnly)) return found;
    // The trailing empty piece, and any line that is not valid JSON, parse to an empty object
    // whose event matches no event name that is not empty.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (record.value(QStringLiteral("event")).toString() == event) found.append(record);
    }
    return found;
}

int SmtpTestServer::connections() const {
    // Each connect record counts once, including connections that sent nothing further.
    return int(records(QStringLiteral("connect")).size());
}

int SmtpTestServer::quits() const {
    return int(records(QStringLiteral("quit")).size());
}

int SmtpTestServer::dataReceived() const {
    return int(records(QStringLiteral("data")).size());
}

QList<SmtpTestServer::Login> SmtpTestServer::logins() const {
    QList<Login> logins;
    // A missing key gives an empty string or false instead of failing.
    for (const QJsonObject& record : records(QStringLiteral("auth")))
        logins.append({record.value(QStringLiteral("mechanism")).toString(),
                       record.value(QStringLiteral("login")).toString(),
                       record.value(QStringLiteral("accepted")).toBool(),
                       record.value(QStringLiteral("tls")).toBool()});
    return logins;
}

QList<SmtpTestServer::Message> SmtpTestServer::messages() const {
    QList<Message> messages;
    for (const QJsonObject& record : records(QStringLiteral("message"))) {
        Message message;
        message.mailFrom = record.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue& to : record.value(QStringLiteral("rcpt_tos")).toArray())
            message.recipients.append(to.toString());
        // The message bytes are stored in the record as base64 and decoded back to raw bytes here.
        message.data =
            QByteArray::fromBase64(record.value(QStringLiteral("data")).toString().toLatin1());
        const QJsonObject headers = record.value(QStringLiteral("headers")).toObject();
        // JSON object keys are unique, so each header name appears once in the map.
        for (auto it = headers.begin(); it != headers.end(); ++it)
            message.headers.insert(it.key(), it.value().toString());
        message.tls = record.value(QStringLiteral("tls")).toBool();
        messages.append(message);
    }
    return messages;
}

QByteArray SmtpTestServer::Message::body() const {
    // For "Subject: x\r\n\r\nhi" the blank line starts at 10 and the body is "hi". Data with no
    // blank line gives an empty body.
    const qsizetype blank = data.indexOf("\r\n\r\n");
    return blank < 0 ? QByteArray() : data.mid(blank + 4);
}

QString randomLoopbackAddress() {
    QRandomGenerator* random = QRandomGenerator::global();
    // The first octet after 127 is drawn from 1 to 254, so the result is never 127.0.0.1. The last
    // octet is also drawn from 1 to 254.
    return QStringLiteral("127.%1.%2.%3")
        .arg(random->bounded(1, 255))
        .arg(random->bounded(0, 256))
        .arg(random->bounded(1, 255));
}

// Binding to port 0 lets the kernel choose a free port, which getsockname reads back. The socket
// is then closed without listening, so connections to that port are refused. Returns 0 if bind or
// getsockname fails.
quint16 closedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

QByteArray TestAccount::text() const {
    // For port 2525 and no login: host, port, from and tls lines under [mail]. An empty user or
    // password leaves its line out entirely.
    QByteArray text = "[mail]\nhost=" + host.toUtf8() + "\nport=" + QByteArray::number(port) + "\n";
    if (!user.isEmpty()) text += "username=" + user.toUtf8() + "\n";
    if (!password.isEmpty()) text += "password=" + password.toUtf8() + "\n";
    return text + "from=" + from.toUtf8() + "\ntls=" + tls.toUtf8() + "\n";
}

void writeAccountFile(const TestHome& home, const QByteArray& text, bool ownerOnly) {
    const QString path = home.preferencesFile(AccountSettings::kFileName);
    writeFile(path, text);
    // Gives 0600 by default, or 0644 when ownerOnly is false.
    QFile::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!ownerOnly) permissions |= QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(path, permissions);
}
