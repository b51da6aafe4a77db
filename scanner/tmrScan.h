#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "platform/Timer.h"

// The scan timer: schedules the scans and carries the state of the current one. A scan pings
// every domain in turn through the ping runner, one at a time, then logs, shows and alerts.
class tmrScan : public platform::Timer {
public:
    using platform::Timer::Timer;

    int32_t current = 0;            // index in server of the domain being pinged
    QStringList server{QString()};  // the domains from index 1; element 0 is a placeholder
    QString downDomains;            // this scan's offline domains, each followed by CR
    QString logLine;                // this scan's log text

    void testServers();
    void startScanning();
    void readDomains();
    void completedScan();

    bool isScanning() const { return scanning_; }
    int32_t domainCount() const { return static_cast<int32_t>(server.size()) - 1; }

protected:
    void Event_Action() override;

private:
    bool scanning_ = false;
};
