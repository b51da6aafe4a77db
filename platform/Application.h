#pragma once

#include <QLockFile>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <csignal>
#include <memory>

namespace platform {

// The application object: Open is raised once after the event loop has started; Quit raises
// CancelClose (True keeps the program running) and then Close, after which the loop ends
// whatever the open windows say. SIGTERM and SIGINT quit without CancelClose but still run
// Close, also while a dialog is open. Closing the last window does not quit. Needs the
// QApplication to exist.
class Application : public QObject {
public:
    Application();
    // Gives the signals back to the handlers they had before.
    ~Application() override;

    static Application* current() { return current_; }

    // Queues Open for the first turn of the event loop.
    void start();
    void Quit();

    enum class InstanceLock { Taken, HeldByAnother, Failed };
    // Takes the one-instance-per-user lock, named after the desktop entry, in the given folder.
    // A lock whose holder is not a running copy of the program is taken over; Failed means the
    // lock file cannot be made at all, and lockFileName() says where it was tried.
    InstanceLock takeInstanceLock(const QString& folder);
    QString lockFileName() const;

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
    struct sigaction previousTerm_ = {};
    struct sigaction previousInt_ = {};
};

}  // namespace platform
