#include "platform/Date.h"

#include <QLocale>
#include <QRegularExpression>

namespace platform {

Date::Date() : moment_(QDateTime::currentDateTime()) {}

QString Date::ShortDate() const {
    return QLocale::system().toString(moment_.date(), QLocale::ShortFormat);
}

QString Date::ShortTime() const {
    return QLocale::system().toString(moment_.time(), QLocale::ShortFormat);
}

QString Date::LongTime() const {
    // The locale's long time format names the time zone ("t"); the scanner's long time is the
    // clock time with seconds only.
    static const QString format = [] {
        QString f = QLocale::system().timeFormat(QLocale::LongFormat);
        f.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?\\s*")));
        if (!f.contains(QLatin1Char('s'))) f = QStringLiteral("HH:mm:ss");
        return f.trimmed();
    }();
    return QLocale::system().toString(moment_.time(), format);
}

}  // namespace platform
