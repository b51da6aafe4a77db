#include "scanner/AccountSettings.h"

#include <sys/stat.h>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>

#include "platform/SpecialFolder.h"

namespace AccountSettings {

namespace {
QString filePath() {
    return QString::fromStdString(
        platform::SpecialFolder::Preferences().Child(kFileName).path().string());
}

bool readableByOwnerOnly(const QString& path) {
    struct stat info {};
    if (::stat(path.toLocal8Bit().constData(), &info) != 0) return false;
    return (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}
}  // namespace

Mail mail() {
    Mail account;
    const QString path = filePath();
    if (!QFileInfo::exists(path)) return account;
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("mail"));
    account.host = settings.value(QStringLiteral("host"), account.host).toString();
    account.port = settings.value(QStringLiteral("port"), account.port).toInt();
    account.username = settings.value(QStringLiteral("username")).toString();
    account.from = settings.value(QStringLiteral("from"), account.from).toString();
    const QString tls = settings.value(QStringLiteral("tls"), QStringLiteral("auto")).toString();
    if (tls == QStringLiteral("required"))
        account.tls = platform::SMTPSocket::Security::Required;
    else if (tls == QStringLiteral("off"))
        account.tls = platform::SMTPSocket::Security::Off;
    const QString password = settings.value(QStringLiteral("password")).toString();
    if (!password.isEmpty()) {
        if (readableByOwnerOnly(path))
            account.password = password;
        else
            std::fprintf(stderr,
                         "tarq-scanner: ignoring the mail password in %s: the file must be "
                         "readable by its owner alone (chmod 600)\n",
                         qPrintable(path));
    }
    if (account.port <= 0 || account.port > 65535) account.port = 25;
    return account;
}

QByteArray databaseKey() {
    const QString path = filePath();
    if (!QFileInfo::exists(path)) return kDefaultDatabaseKey;
    QSettings settings(path, QSettings::IniFormat);
    const QByteArray key = settings.value(QStringLiteral("database/key")).toString().toUtf8();
    return key.isEmpty() ? kDefaultDatabaseKey : key;
}

void applyTo(platform::SMTPSocket& socket, const Mail& account) {
    socket.Address = account.host;
    socket.Port = account.port;
    socket.Username = account.username;
    socket.Password = account.password;
    socket.TLS = account.tls;
}

}  // namespace AccountSettings
