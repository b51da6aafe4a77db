#include "WindowManager.h"

#include <QStandardPaths>

#include "DesktopUser.h"
#include "TestHome.h"

namespace {
// Each as a desktop session starts it, without a session manager, and xfwm4 without its
// compositor, which an X server without GL cannot run.
QStringList argumentsOf(const QString& name) {
    if (name == QStringLiteral("xfwm4"))
        return {QStringLiteral("--compositor=off"), QStringLiteral("--sm-client-disable")};
    return {QStringLiteral("--sm-disable")};
}
}  // namespace

WindowManager::WindowManager(const QString& display, const QString& name) {
    if (!isAvailable(name)) return;
    DesktopUser desktop(display);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    startChild(process_, name, argumentsOf(name));
    // It manages the display once it has announced itself on the root window.
    running_ = process_.waitForStarted(5000) &&
               waitUntil([&] { return desktop.windowManagerIsUp(); }, 10000);
}

WindowManager::~WindowManager() {
    stopProcess(process_, false);
}

bool WindowManager::isAvailable(const QString& name) {
    return !QStandardPaths::findExecutable(name).isEmpty();
}
