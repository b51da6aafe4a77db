#pragma once

#include <QLockFile>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace platform {

// The application object: Open is raised once after the event loop has started; Quit raises
// CancelClose (True keeps the program running) and then Close, after which the loop ends.
// SIGTERM and SIGINT quit without CancelClose but still run Close. Closing the last window does
// not quit. Needs the QApplication to exist.
class Application : public QObject {
public:
    Application();
    ~Application() override;

    static Application* current() { return current_; }

    // Queues Open for the first turn of the event loop.
    void start();
    void Quit();

    // Takes the one-instance-per-user lock in the given folder. False when another running
    // instance holds it; a lock left by a process that has ended is taken over.
    bool takeInstanceLock(const QString& folder);

    // Brings the program's windows in front of other applications (best effort).
    void setFrontmost();

protected:
    virtual void Event_Open() {}
    virtual bool Event_CancelClose() { return false; }
    virtual void Event_Close() {}

private:
    void close();
    void installSignalHandlers();
    void onSignal();

    static inline Application* current_ = nullptr;
    bool opened_ = false;
    bool asking_ = false;
    bool closed_ = false;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QSocketNotifier> signalNotifier_;
};

}  // namespace platform
