#include "WindowManager.h"

#include <QStandardPaths>

#include "DesktopUser.h"
#include "TestHome.h"

WindowManager::WindowManager(const QString& display) {
    if (!isAvailable()) return;
    DesktopUser desktop(display);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    startChild(process_, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // It manages the display once it has announced itself on the root window.
    running_ = process_.waitForStarted(5000) &&
               waitUntil([&] { return desktop.windowManagerIsUp(); }, 10000);
}

WindowManager::~WindowManager() {
    stopProcess(process_, false);
}

bool WindowManager::isAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
}
