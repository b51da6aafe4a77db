#pragma once

#include <QByteArray>
#include <QString>

#include "platform/SMTPSocket.h"

// The sending account and the database key, read from com.brindlecove.tarqmb.conf in the
// preferences folder at every use; the defaults stand for a missing file or setting. What the
// file gets wrong is said on standard error, once per process.
namespace AccountSettings {

struct Mail {
    QString host = QStringLiteral("localhost");
    int port = 25;
    QString username;
    QString password;  // empty unless the file is readable by its owner alone
    QString from = QStringLiteral("noreply@localhost");
    platform::SMTPSocket::Security tls = platform::SMTPSocket::Security::Auto;
};

inline const QString kFileName = QStringLiteral("com.brindlecove.tarqmb.conf");
inline const QByteArray kDefaultDatabaseKey = QByteArrayLiteral("TQ7K2M9X4R8B3N6P");

Mail mail();
QByteArray databaseKey();
// Where that key comes from, for messages: the key= line of the file, or the built-in key. Never
// the key itself.
QString databaseKeyOrigin();
// Gives the socket the account's server and login.
void applyTo(platform::SMTPSocket& socket, const Mail& account);

}  // namespace AccountSettings
