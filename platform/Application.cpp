#include "platform/Application.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QThread>
#include <QTimer>
#include <cerrno>

#include "platform/Image.h"
#include "platform/Window.h"

namespace platform {

namespace {
// The signal handler only writes a byte here; the loop reads it and quits in an orderly way.
// Non-blocking: a burst of signals that fills the socket must never stall the handler.
int signalPipe[2] = {-1, -1};

void handleQuitSignal(int) {
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}
}  // namespace

Application::Application() {
    current_ = this;
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window and dialog carries the program's icon (named like its desktop entry) in its
    // title bar and the task bar.
    if (const auto icon = Image::LoadByName(QGuiApplication::desktopFileName()))
        QApplication::setWindowIcon(icon->icon());
    // Whatever ends the loop (a session logout, say), Close still runs once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { close(); });
    installSignalHandlers();
}

Application::~Application() {
    // The handlers were installed together with the notifier.
    if (signalNotifier_) {
        sigaction(SIGTERM, &previousTerm_, nullptr);
        sigaction(SIGINT, &previousInt_, nullptr);
        signalNotifier_.reset();
    }
    if (current_ == this) current_ = nullptr;
}

void Application::start() {
    QTimer::singleShot(0, this, [this] {
        if (opened_ || closed_) return;
        opened_ = true;
        Event_Open();
    });
}

void Application::Quit() {
    if (asking_ || closed_) return;
    asking_ = true;
    const bool cancelled = Event_CancelClose();
    asking_ = false;
    if (!cancelled) close();
}

void Application::close() {
    if (closed_) return;
    closed_ = true;
    // Before Open nothing was loaded, so there is nothing to save either. Open windows close
    // first, so what they hand over on closing reaches the application's Close.
    if (opened_) {
        Window::CloseAll();
        Event_Close();
    }
    // Not quit(): that asks every window to close first, and one that refuses (a dialog
    // without an escape button, say) would cancel it. exit() ends the nested loops too. With no
    // loop running there is nothing to end, and exit() would make the next loop return at once.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

Application::InstanceLock Application::takeInstanceLock(const QString& folder) {
    lock_ = std::make_unique<QLockFile>(
        folder + QLatin1Char('/') + QGuiApplication::desktopFileName() + QStringLiteral(".lock"));
    // Only a lock whose process has ended counts as stale, however old it is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return InstanceLock::Taken;
    if (lock_->error() != QLockFile::LockFailedError) return InstanceLock::Failed;
    // A lock file that names no holder (left empty by a power loss, or garbled) proves nothing.
    // Removing it succeeds only while no process holds it locked, so a live holder keeps it.
    qint64 pid = 0;
    QString host, name;
    if (!lock_->getLockInfo(&pid, &host, &name) && lock_->removeStaleLockFile() &&
        lock_->tryLock(0))
        return InstanceLock::Taken;
    return InstanceLock::HeldByAnother;
}

QString Application::lockFileName() const {
    return lock_ ? lock_->fileName() : QString();
}

void Application::installSignalHandlers() {
    if (signalPipe[0] < 0 &&
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    connect(signalNotifier_.get(), &QSocketNotifier::activated, this, &Application::onSignal);
    struct sigaction action = {};
    action.sa_handler = handleQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &previousTerm_);
    sigaction(SIGINT, &action, &previousInt_);
}

void Application::onSignal() {
    char bytes[256];
    while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
    }
    close();
}

}  // namespace platform
