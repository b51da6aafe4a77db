/*
 * Reads the account file afresh on each call, parses it with AccountFile against a fixed list of
 * known settings, and turns the values into a Mail account or a database key, keeping the defaults
 * for anything missing or invalid. readFile is the one path to the file. Every fault, whether an
 * unreadable file, a problem line or a bad value, goes through warnOnce, so a message repeated on
 * later reads is printed only the first time. The password is taken only when the file's
 * permissions give group and others no access at all.
 */
#include "scanner/AccountSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <optional>

#include "platform/SpecialFolder.h"
#include "scanner/AccountFile.h"

namespace AccountSettings {

namespace {
// Every setting AccountFile accepts; a section or key not listed here is reported and ignored.
const QStringList kSettings = {QStringLiteral("mail/host"),     QStringLiteral("mail/port"),
                               QStringLiteral("mail/username"), QStringLiteral("mail/password"),
                               QStringLiteral("mail/from"),     QStringLiteral("mail/tls"),
                               QStringLiteral("database/key")};

// The file is read at every use, so a change counts from the next alert on; its faults would
// be the same every time and are said once.
void warnOnce(const QString& text) {
    // Keyed by the whole message text, so the same fault with another path or line number is
    // printed again.
    static QSet<QString> said;
    if (said.contains(text)) return;
    said.insert(text);
    std::fprintf(stderr, "tarq-scanner: %s\n", qPrintable(text));
}

struct Contents {
    QString path;
    AccountFile file;
    QFileDevice::Permissions permissions;
};

QString filePath() {
    return QString::fromStdString(
        platform::SpecialFolder::Preferences().Child(kFileName).path().string());
}

// The file as it stands, or nothing when there is none (or none that can be read).
std::optional<Contents> readFile() {
    const QString path = filePath();
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    // Only a regular file: a pipe left under its name would wait for a writer.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        warnOnce(QStringLiteral("%1 cannot be read; using the defaults").arg(path));
        return std::nullopt;
    }
    // The permissions come from the same QFileInfo as the existence check and are kept for the
    // password rule in mail().
    Contents contents{path, AccountFile(file.readAll(), kSettings), info.permissions()};
    for (const QString& problem : contents.file.problems())
        warnOnce(QStringLiteral("%1, %2; ignored").arg(path, problem));
    return contents;
}

void warnAboutValue(const Contents& contents, const QString& setting, const QString& expected) {
    warnOnce(QStringLiteral("%1, line %2: %3 must be %4; using the default")
                 .arg(contents.path)
                 .arg(contents.file.lineOf(setting))
                 .arg(setting.section(QLatin1Char('/'), 1), expected));
}

bool readableByOwnerOnly(QFileDevice::Permissions permissions) {
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Only owner bits may be set: 0600 or 0700 passes, and 0640 fails on ReadGroup.
    return (permissions & others) == 0;
}
}  // namespace

Mail mail() {
    Mail account;
    const std::optional<Contents> contents = readFile();
    if (!contents) return account;
    const AccountFile& file = contents->file;
    account.host = file.value(QStringLiteral("mail/host")).value_or(account.host);
    account.username = file.value(QStringLiteral("mail/username")).value_or(QString());
    account.from = file.value(QStringLiteral("mail/from")).value_or(account.from);
    // toInt fails on text such as "25a" or an empty value, and "0" or "70000" parse but fall
    // outside the range; either way the warning is given and the default port stays.
    if (const auto port = file.value(QStringLiteral("mail/port"))) {
        bool number = false;
        const int value = port->toInt(&number);
        if (number && value >= 1 && value <= 65535)
            account.port = value;
        else
            warnAboutValue(*contents, QStringLiteral("mail/port"),
                           QStringLiteral("a number from 1 to 65535"));
    }
    // Matching is exact and case-sensitive: "Required" is warned about and Auto stays, while
    // "auto" is accepted with no change.
    if (const auto tls = file.value(QStringLiteral("mail/tls"))) {
        if (*tls == QStringLiteral("required"))
            account.tls = platform::SMTPSocket::Security::Required;
        else if (*tls == QStringLiteral("off"))
            account.tls = platform::SMTPSocket::Security::Off;
        else if (*tls != QStringLiteral("auto"))
            warnAboutValue(*contents, QStringLiteral("mail/tls"),
                           QStringLiteral("auto, required or off"));
    }
    const QString password = file.value(QStringLiteral("mail/password")).value_or(QString());
    // An empty password= line draws no warning, even when the file is open to others.
    if (!password.isEmpty()) {
        if (readableByOwnerOnly(contents->permissions))
            account.password = password;
        else
            warnOnce(QStringLiteral("ignoring the mail password in %1: the file must be readable "
                                    "by its owner alone (chmod 600)")
                         .arg(contents->path));
    }
    return account;
}

QByteArray databaseKey() {
    const std::optional<Contents> contents = readFile();
    // An empty key= line counts as no key, so the default key is returned rather than an empty
    // one.
    const QByteArray key =
        contents ? contents->file.value(QStringLiteral("database/key")).value_or(QString()).toUtf8()
                 : QByteArray();
    return key.isEmpty() ? kDefaultDatabaseKey : key;
}

QString databaseKeyOrigin() {
    const QString setting = QStringLiteral("database/key");
    const std::optional<Contents> contents = readFile();
    // A missing or unreadable file, no key= line or an empty one: the default stands.
    if (!contents || contents->file.value(setting).value_or(QString()).isEmpty())
        return QStringLiteral("the built-in key, as no key= was read from %1").arg(filePath());
    // lineOf gives the last key= line, the same one whose value databaseKey uses.
    return QStringLiteral("key= on line %1 of %2")
        .arg(contents->file.lineOf(setting))
        .arg(contents->path);
}

// The sender address is not set on the socket; doNotifications puts account.from on the message
// itself.
void applyTo(platform::SMTPSocket& socket, const Mail& account) {
    socket.Address = account.host;
    socket.Port = account.port;
    socket.Username = account.username;
    socket.Password = account.password;
    socket.TLS = account.tls;
}

}  // namespace AccountSettings
