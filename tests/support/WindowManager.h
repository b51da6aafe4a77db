#pragma once

#include <QProcess>
#include <QString>

// A window manager on a test's own X display, so the program's windows get frames, stacking and
// an active window as on a user's desktop. Tests run under more than one: they differ in what
// a raise or an activation does to the keyboard focus.
class WindowManager {
public:
    // By the name of its program: "openbox" or "xfwm4".
    explicit WindowManager(const QString& display, const QString& name = QStringLiteral("openbox"));
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether this window manager is installed on this machine at all.
    static bool isAvailable(const QString& name = QStringLiteral("openbox"));
    // Whether it manages the display.
    bool isRunning() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};
