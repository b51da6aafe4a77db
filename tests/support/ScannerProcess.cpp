#include "ScannerProcess.h"

#include <csignal>

#include "TestHome.h"

ScannerProcess::ScannerProcess(const TestHome& home, const Options& options)
    : errorFile_(home.home() + QStringLiteral("/scanner-stderr")) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.home());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.preferences());
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(options.desktop);
    process_.setProcessEnvironment(environment);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(errorFile_);
    if (options.inChild) process_.setChildProcessModifier(options.inChild);
    process_.start(QStringLiteral(TARQ_PROGRAM), {});
    process_.waitForStarted();
}

ScannerProcess::~ScannerProcess() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished();
}

bool ScannerProcess::terminate() {
    ::kill(pid_t(process_.processId()), SIGTERM);
    return process_.waitForFinished(10000);
}

QByteArray ScannerProcess::standardError() const {
    return readFile(errorFile_);
}
