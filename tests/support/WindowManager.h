#pragma once

#include <QProcess>
#include <QString>

// A window manager (openbox) on a test's own X display, so the program's windows get frames,
// stacking and an active window as on a user's desktop.
class WindowManager {
public:
    explicit WindowManager(const QString& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Whether openbox is installed on this machine at all.
    static bool isAvailable();
    // Whether it manages the display.
    bool isRunning() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};
