#include "scanner/sendMailNotification.h"

#include <cstdio>

void sendMailNotification::Event_ServerError(int, const QString& reply,
                                             const platform::EmailMessage&) {
    report(QStringLiteral("the mail server %1:%2 answered: %3").arg(Address).arg(Port).arg(reply));
}

void sendMailNotification::Event_Error(const QString& description) {
    report(description);
}

void sendMailNotification::report(const QString& reason) {
    if (reported_) return;  // one line per exchange
    reported_ = true;
    QString line = reason;
    line.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    // Neither the server nor curl should repeat it, but the password never goes to a log.
    if (!Password.isEmpty()) line.replace(Password, QStringLiteral("********"));
    std::fprintf(stderr, "tarq-scanner: no alert mail sent: %s\n", qPrintable(line));
}
