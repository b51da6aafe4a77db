// The alerts after a scan: the sound, the desktop notification and the alert mail.
#include "scanner/Alerts.h"

#include "scanner/AccountSettings.h"
#include "scanner/Libraries.h"
#include "scanner/MyNotificationCenter.h"
#include "scanner/ScannerSweep.h"
#include "scanner/sendMailNotification.h"
#include "scanner/tmrScan.h"

void playAlertSound() {
    // Plays only when scannerSweep() gives a sound.
    if (const auto sound = scannerSweep()) sound->Play();
}

void postNotification(const platform::UserNotification& message) {
    // Nothing is posted until App's Open has created the notification center m.
    if (Libraries::m) Libraries::m->DeliverNotification(message);
}

namespace Libraries {

platform::UserNotification CreateMessage(const QString& subtitle, const QString& text) {
    return platform::UserNotification{QStringLiteral("Tarnquill Scanner"), subtitle, text};
}

void doNotifications() {
    if (!sendEmail && !sendSMS) return;

    // Each offline domain is judged once, against the list as it stands at that moment.
    QString remaining;
    for (const QString& domain : theTimer->downDomains.split(CR, Qt::SkipEmptyParts)) {
        // A domain already in domainNotified is dropped. The others are recorded there before the
        // mail is built, so a later scan that finds the same domain down adds nothing for it.
        if (domainNotified.indexOf(domain, 1) >= 1) continue;
        domainNotified.append(domain);
        remaining += domain + CR;
    }
    // downDomains is left holding only the domains reported now.
    theTimer->downDomains = remaining;
    if (remaining.isEmpty()) return;

    const AccountSettings::Mail account = AccountSettings::mail();
    // A new socket is made for each mail; it is not deleted here, and releaseWhenDone is called
    // once SendMail has been started.
    auto* socket = new sendMailNotification();
    AccountSettings::applyTo(*socket, account);

    platform::EmailMessage message;
    // With both flags set, the one message goes to both addresses.
    if (sendEmail) message.AddRecipient(email);
    if (sendSMS) message.AddRecipient(smsEmail);
    message.FromAddress = QStringLiteral("TARQ <%1>").arg(account.from);
    message.Subject = QStringLiteral("Domain Update!");
    message.BodyPlainText =
        QStringLiteral("The following domains may be offline:") + CR + CR + remaining;
    socket->Messages.append(message);
    socket->SendMail();
    socket->releaseWhenDone();
}

}  // namespace Libraries
