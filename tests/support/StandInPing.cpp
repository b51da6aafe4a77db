/*
 * Installs a bash script as the command ping through TestHome::installCommand, with its three
 * placeholders filled by a call log, a folder of online switches and a locale log. The script
 * appends to both logs on every call. The readers here reread those logs each time, and setOnline
 * creates or deletes the empty switch files the script checks for. The static outputs reproduce
 * the script's answers for comparison.
 */
#include "StandInPing.h"

#include "TestHome.h"

#include <QDir>
#include <QFile>

namespace {
// Arguments are written separated by US (0x1f), one call per line; nothing is ever evaluated.
const char kScript[] = R"(#!/bin/bash
log="%1"
printf '%s\n' "${LC_ALL-}" >> "%3"
{ first=1; for a in "$@"; do if [ $first = 1 ]; then first=0; else printf '\x1f'; fi; printf '%s' "$a"; done; printf '\n'; } >> "$log"
domain="${@: -1}"
answer="$domain"
[ -e "%2/$domain" ] && answer="up"
case "$answer" in
  127.*) exec /usr/bin/ping "$@" ;;
  up*) printf 'PING %s (192.0.2.1) 56(84) bytes of data.\n64 bytes from 192.0.2.1: icmp_seq=1 ttl=64 time=0.040 ms\n\n--- %s ping statistics ---\n1 packets transmitted, 1 received, 0%% packet loss, time 0ms\nrtt min/avg/max/mdev = 0.040/0.040/0.040/0.000 ms\n' "$domain" "$domain" ;;
  redirect*) printf 'PING %s (67.215.65.132) 56(84) bytes of data.\n64 bytes from 67.215.65.132: icmp_seq=1 ttl=50 time=20.0 ms\n\n--- %s ping statistics ---\n1 packets transmitted, 1 received, 0%% packet loss, time 0ms\n' "$domain" "$domain" ;;
  unknown*) printf 'ping: %s: Name or service not known\n' "$domain" >&2; exit 2 ;;
  silent*) exit 1 ;;
  hang*) exec sleep 1000 ;;
  *) printf 'PING %s (192.0.2.1) 56(84) bytes of data.\n\n--- %s ping statistics ---\n1 packets transmitted, 0 received, 100%% packet loss, time 0ms\n\n' "$domain" "$domain"; exit 1 ;;
esac
)";
}  // namespace

// All three paths sit under the test's home.
StandInPing::StandInPing(TestHome& home)
    : callLog_(home.home() + QStringLiteral("/ping-calls")),
      switches_(home.home() + QStringLiteral("/ping-online")),
      localeLog_(home.home() + QStringLiteral("/ping-locales")) {
    QDir().mkpath(switches_);
    // arg fills %1 with the call log, %2 with the switch folder and %3 with the locale log; the
    // script's printf specifiers such as %s are not arg placeholders and stay as they are.
    home.installCommand(QStringLiteral("ping"),
                        QString::fromLatin1(kScript).arg(callLog_, switches_, localeLog_));
}

void StandInPing::setOnline(const QString& domain, bool online) {
    // The domain is used directly as a file name in the switch folder, where the script looks for
    // it by the last argument.
    const QString path = switches_ + QLatin1Char('/') + domain;
    if (online)
        writeFile(path, {});
    else
        QFile::remove(path);
}

QList<QStringList> StandInPing::calls() const {
    QList<QStringList> result;
    const QList<QByteArray> lines = readFile(callLog_).split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        // Blank lines, such as the one after the final newline, are skipped, and each line's
        // arguments are split on the 0x1f separator.
        result.append(QString::fromUtf8(line).split(QChar(0x1f)));
    }
    return result;
}

QStringList StandInPing::locales() const {
    // The script writes an empty line when LC_ALL is unset or empty, and SkipEmptyParts drops
    // those, so this list can be shorter than calls().
    return QString::fromUtf8(readFile(localeLog_)).split('\n', Qt::SkipEmptyParts);
}

QStringList StandInPing::domains() const {
    QStringList result;
    // Without "--", indexOf gives -1 and this takes the first argument; with "--" last, it gives
    // an empty string.
    for (const QStringList& call : calls()) result.append(call.value(call.indexOf("--") + 1));
    return result;
}

// The same text as the script's up branch, for exact comparison with parsed output.
QByteArray StandInPing::onlineOutput(const QString& domain) {
    return QStringLiteral(
               "PING %1 (192.0.2.1) 56(84) bytes of data.\n64 bytes from 192.0.2.1: "
               "icmp_seq=1 ttl=64 time=0.040 ms\n\n--- %1 ping statistics ---\n1 packets "
               "transmitted, 1 received, 0% packet loss, time 0ms\nrtt min/avg/max/mdev = "
               "0.040/0.040/0.040/0.000 ms\n")
        .arg(domain)
        .toUtf8();
}

// The same text as the script's fallback branch for domains that are down.
QByteArray StandInPing::offlineOutput(const QString& domain) {
    return QStringLiteral(
               "PING %1 (192.0.2.1) 56(84) bytes of data.\n\n--- %1 ping statistics "
               "---\n1 packets transmitted, 0 received, 100% packet loss, time 0ms\n\n")
        .arg(domain)
        .toUtf8();
}
