#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <string>

// A fresh, temporary HOME and XDG_CONFIG_HOME for one test; the old values come back after it.
class TestHome {
public:
    TestHome();
    ~TestHome();

    QString home() const { return dir_.path(); }
    QString preferences() const { return dir_.path() + QStringLiteral("/config"); }
    QString synced() const { return dir_.path() + QStringLiteral("/Dropbox/Tarnquill Library"); }
    QString preferencesFile(const QString& name) const { return preferences() + '/' + name; }

    // Puts an executable script named `name` in a folder placed first on PATH.
    void installCommand(const QString& name, const QString& script);

private:
    QTemporaryDir dir_;
    QByteArray oldHome_, oldConfig_, oldPath_;
};

class QProcess;

// Starts a child process that ends with this test process however that ends (a timeout, a
// crash, a sanitizer's halt), so servers and displays never outlive the test that needed them.
// A child process modifier set before still runs.
void startChild(QProcess& process, const QString& program, const QStringList& arguments);

// The fields of /proc/PID/stat after the command's name: the state letter first ('T' stopped,
// 'Z' ended and not yet collected), then the parent's PID. Empty when the process is gone.
QList<QByteArray> processStatus(qint64 pid);
// The first line a child process prints (saying it is ready), trimmed; empty when none comes in
// time or the child ends first.
QByteArray firstLineOf(QProcess& process, int timeoutMs = 10000);
// Ends a child process: by end of file on its standard input (a server that takes that as its
// lifeline) or by SIGTERM, and by SIGKILL when it has not ended after three seconds.
void stopProcess(QProcess& process, bool byClosingInput);

// Runs the event loop until the condition holds or the time is up; returns the condition.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Frees the objects that wait for the event loop to delete them; tests run no loop of their own.
void letDeferredDeletesRun();

// Writes a file whole; for fixtures.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
