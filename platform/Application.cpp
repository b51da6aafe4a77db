#include "platform/Application.h"

#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <csignal>

#include "platform/Window.h"

namespace platform {

namespace {
// The signal handler only writes a byte here; the loop reads it and quits in an orderly way.
int signalPipe[2] = {-1, -1};

void handleQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] auto written = ::write(signalPipe[0], &byte, 1);
}
}  // namespace

Application::Application() {
    current_ = this;
    QApplication::setQuitOnLastWindowClosed(false);
    // Whatever ends the loop (a session logout, say), Close still runs once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { close(); });
    installSignalHandlers();
}

Application::~Application() {
    if (current_ == this) current_ = nullptr;
}

void Application::start() {
    QTimer::singleShot(0, this, [this] {
        if (opened_) return;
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
    QCoreApplication::quit();
}

bool Application::takeInstanceLock(const QString& folder) {
    lock_ = std::make_unique<QLockFile>(folder + QStringLiteral("/tarq-scanner.lock"));
    // Only a lock whose process has ended counts as stale, however old it is.
    lock_->setStaleLockTime(0);
    return lock_->tryLock(0);
}

void Application::setFrontmost() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        window->raise();
        window->activateWindow();
    }
}

void Application::installSignalHandlers() {
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    signalNotifier_ = std::make_unique<QSocketNotifier>(signalPipe[1], QSocketNotifier::Read);
    connect(signalNotifier_.get(), &QSocketNotifier::activated, this, &Application::onSignal);
    struct sigaction action = {};
    action.sa_handler = handleQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void Application::onSignal() {
    char byte;
    [[maybe_unused]] auto got = ::read(signalPipe[1], &byte, 1);
    close();
}

}  // namespace platform
