#pragma once

#include <QString>
#include <QStringList>

class TestHome;

// Puts a stand-in `ping` first on PATH. It records each call's arguments and LC_ALL, and answers by
// the domain's first label, so no test ever asks DNS for a name:
//   up…        0% packet loss          redirect…  0% loss, from the resolver's redirect address
//   down…      100% packet loss        unknown…   "Name or service not known", exit 2
//   silent…    no output, exit 1       hang…      never ends
//   127.…      the real ping (loopback only)
//   anything else: 100% packet loss.
// A domain switched online with setOnline answers like up… whatever its name.
class StandInPing {
public:
    explicit StandInPing(TestHome& home);

    // One entry per call; each entry lists that call's arguments.
    QList<QStringList> calls() const;
    // The domains pinged, in order (the argument after "--").
    QStringList domains() const;
    // LC_ALL as each call saw it.
    QStringList locales() const;

    void setOnline(const QString& domain, bool online);

    static QByteArray onlineOutput(const QString& domain);
    static QByteArray offlineOutput(const QString& domain);

private:
    QString callLog_;
    QString switches_;
    QString localeLog_;
};
