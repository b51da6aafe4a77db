#pragma once

#include <QByteArray>
#include <QString>

#include "platform/Shell.h"

// The ping runner: pings one domain at a time and judges the output when the command has ended.
class myPing : public platform::Shell {
public:
    explicit myPing(QObject* parent = nullptr);

    // Starts "ping -c1 -- <domain>", the domain one argument.
    void pingDomain(const QString& domain);
    // The domain as ping gets it: a name outside ASCII in its ASCII (ACE) form.
    static QString argumentFor(const QString& domain);

    // Online when the output reports zero loss and does not name the resolver's redirect address.
    static bool isOnline(const QByteArray& output);

protected:
    void Event_Completed() override;
};
