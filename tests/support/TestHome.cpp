/*
 * Test support built on Qt and POSIX. TestHome points HOME and XDG_CONFIG_HOME at a temporary
 * directory and puts the saved HOME, XDG_CONFIG_HOME and PATH back when destroyed. The free
 * functions poll the event loop, write and read fixture files, and start children that a
 * parent-death signal ties to the test process. They also read a child's state from /proc, wait
 * for a child's first line, and stop a child, escalating to SIGKILL when it lingers.
 */
#include "TestHome.h"

#include <sys/prctl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>

TestHome::TestHome()
    : oldHome_(qgetenv("HOME")), oldConfig_(qgetenv("XDG_CONFIG_HOME")), oldPath_(qgetenv("PATH")) {
    QDir().mkpath(preferences());
    qputenv("HOME", home().toUtf8());
    qputenv("XDG_CONFIG_HOME", preferences().toUtf8());
}

TestHome::~TestHome() {
    qputenv("HOME", oldHome_);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
    // PATH comes back too, because installCommand may have put the bin folder in front of it.
    qputenv("PATH", oldPath_);
}

void TestHome::installCommand(const QString& name, const QString& script) {
    const QString bin = home() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    const QString path = bin + '/' + name;
    writeFile(path, script.toUtf8());
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The bin folder is added only once: a second command finds PATH already starting with it. The
    // prefix always goes on the saved PATH, never on a PATH changed since.
    if (!qgetenv("PATH").startsWith(bin.toUtf8())) qputenv("PATH", bin.toUtf8() + ':' + oldPath_);
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        // The condition is tested before the deadline, so one that already holds returns true even
        // with a zero timeout. Each round handles events for up to 20 ms, and the 1 ms sleep keeps
        // the loop from spinning when none are pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void letDeferredDeletesRun() {
    // A null receiver delivers the DeferredDelete events posted for every object, which
    // deleteLater leaves waiting for a loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void startChild(QProcess& process, const QString& program, const QStringList& arguments) {
    const pid_t parent = ::getpid();
    // Between fork and exec: only what is safe there. The thread that forks is the test's main
    // thread, which lives as long as the test process.
    process.setChildProcessModifier([parent, more = process.childProcessModifier()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The test ended before the line above: nobody would end this child.
        if (::getppid() != parent) ::_exit(127);
        // Chains the modifier the caller set earlier, captured before this one replaces it.
        if (more) more();
    });
    process.start(program, arguments);
}

QList<QByteArray> processStatus(qint64 pid) {
    // The name may hold blanks and parentheses: the fields start after its last ')'.
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype nameEnd = stat.lastIndexOf(')');
    // For "1234 (a (b)) S 1 …", the last ')' is the one closing the name, and mid(+2) skips it and
    // the blank, so field 0 is "S" and field 1 is the parent PID "1".
    return nameEnd < 0 ? QList<QByteArray>() : stat.mid(nameEnd + 2).split(' ');
}

QByteArray firstLineOf(QProcess& process, int timeoutMs) {
    if (!process.waitForStarted(5000)) return {};
    const QDeadlineTimer deadline(timeoutMs);
    // Each wait gets only the time still left, so all waits together stay within timeoutMs.
    while (!process.canReadLine() && !deadline.hasExpired() && process.state() == QProcess::Running)
        process.waitForReadyRead(int(deadline.remainingTime()));
    return process.canReadLine() ? process.readLine().trimmed() : QByteArray();
}

void stopProcess(QProcess& process, bool byClosingInput) {
    if (process.state() == QProcess::NotRunning) return;
    if (byClosingInput)
        process.closeWriteChannel();
    else
        process.terminate();
    // Three seconds for the child to end on its own, then SIGKILL and one more second to collect
    // it.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}
