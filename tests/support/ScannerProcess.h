#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <functional>

class TestHome;

// The program itself in a child process, in a test's temporary home, on the offscreen platform
// unless a desktop's environment is given. Its standard error goes to a file, so what it printed
// can be read at any moment.
class ScannerProcess {
public:
    struct Options {
        // Added to the test's environment (DISPLAY, the bus address, the platform).
        QProcessEnvironment desktop;
        // False: no display of any kind, not even the offscreen platform.
        bool display = true;
        // The preferences folder, when it is not the home's own.
        QString preferences;
        // Runs in the child between fork and exec; only async-signal-safe calls.
        std::function<void()> inChild;
    };

    explicit ScannerProcess(const TestHome& home) : ScannerProcess(home, Options()) {}
    ScannerProcess(const ScannerProcess&) = delete;
    ScannerProcess& operator=(const ScannerProcess&) = delete;
    ScannerProcess(const TestHome& home, const Options& options);
    // Kills a program that is still running.
    ~ScannerProcess();

    qint64 pid() const { return process_.processId(); }
    bool isRunning() const { return process_.state() == QProcess::Running; }
    // Sends SIGTERM and waits for the end; false when it did not end.
    bool terminate();
    bool waitForFinished(int timeoutMs = 10000) { return process_.waitForFinished(timeoutMs); }
    int exitCode() const { return process_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return process_.exitStatus(); }
    QByteArray standardError() const;

private:
    QString errorFile_;
    QProcess process_;
};
