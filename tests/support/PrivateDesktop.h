#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// An X server (Xvfb, on the first free display number) and a session bus of a test's own, so a
// program can be run on a desktop whose tray the test controls, apart from every other test.
class PrivateDesktop {
public:
    PrivateDesktop();
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // Whether the X server and the bus both came up.
    bool isRunning() const { return !display_.isEmpty() && !busAddress_.isEmpty(); }
    QString display() const { return display_; }
    QString busAddress() const { return busAddress_; }
    // The test's own connection to the bus.
    QDBusConnection bus() const;
    // What a program needs to run on this desktop with the X11 platform.
    QProcessEnvironment environment() const;

private:
    QProcess xvfb_;
    QProcess busDaemon_;
    QString display_;
    QString busAddress_;
    QString connectionName_;
};
