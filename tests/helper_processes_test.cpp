// The servers, displays and programs a test starts end with it, however it ends: a test killed
// at its timeout, by a crash or by a sanitizer leaves nothing running to pile up over runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <csignal>
#include <string>
#include <vector>

#include "support/PrivateDesktop.h"
#include "support/PulseServer.h"
#include "support/ScannerProcess.h"
#include "support/SmtpTestServer.h"
#include "support/StatusNotifierHostStandIn.h"
#include "support/TestHome.h"
#include "support/WindowManager.h"

namespace {
// Set for the test process that starts the helpers and is then killed: where it says it is ready.
const char* const kReadyFile = "TARQ_HELPERS_READY_FILE";

// The running children of a process, with their names.
QMap<pid_t, QString> childrenOf(pid_t parent) {
    QMap<pid_t, QString> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        const QList<QByteArray> status = isPid ? processStatus(pid) : QList<QByteArray>();
        if (status.size() > 1 && status[1].toInt() == parent)
            children.insert(pid, QString::fromUtf8(readFile("/proc/" + entry + "/comm")).trimmed());
    }
    return children;
}

// Gone, or ended and waiting only for whoever inherited it to collect its status.
bool hasEnded(pid_t pid) {
    const QList<QByteArray> status = processStatus(pid);
    return status.isEmpty() || status[0] == "Z" || status[0] == "X";
}

// Every kind of helper process the fixtures start, then a wait that only a kill ends.
void startHelpersAndWait(const QString& readyFile) {
    TestHome home;
    PrivateDesktop desktop;
    WindowManager windowManager(desktop.display());
    StatusNotifierHostStandIn tray(desktop.busAddress(), home.home() + "/watcher.jsonl");
    SmtpTestServer mail;
    PulseServer sound;
    sound.startRecording();
    ScannerProcess::Options options;
    options.desktop = desktop.environment();
    ScannerProcess program(home, options);
    writeFile(readyFile, "ready");
    waitUntil([] { return false; }, 120000);
}
}  // namespace

TEST(HelperProcesses, EndWithTheTestThatStartedThem) {
    if (const QString ready = qEnvironmentVariable(kReadyFile); !ready.isEmpty())
        return startHelpersAndWait(ready);

    TestHome home;
    const QString ready = home.home() + "/ready";
    QProcess test;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kReadyFile, ready);
    test.setProcessEnvironment(environment);
    test.setProcessChannelMode(QProcess::MergedChannels);
    const testing::TestInfo* self = testing::UnitTest::GetInstance()->current_test_info();
    startChild(test, QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=%1.%2").arg(self->test_suite_name(), self->name())});
    ASSERT_TRUE(test.waitForStarted());
    waitUntil([&] { return QFile::exists(ready) || test.state() != QProcess::Running; }, 60000);
    ASSERT_TRUE(QFile::exists(ready)) << test.readAll().toStdString();
    const QMap<pid_t, QString> helpers = childrenOf(pid_t(test.processId()));
    std::vector<std::string> names;
    for (const QString& name : helpers) names.push_back(name.toStdString());
    EXPECT_THAT(names, testing::IsSupersetOf({"Xvfb", "dbus-daemon", "openbox", "python3",
                                              "pulseaudio", "parec", "tarq-scanner"}));

    // As ctest ends a test at its timeout, or a crash ends it: no chance to clean up.
    ::kill(pid_t(test.processId()), SIGKILL);
    test.waitForFinished();
    waitUntil(
        [&] {
            for (const pid_t pid : helpers.keys())
                if (!hasEnded(pid)) return false;
            return true;
        },
        10000);
    for (auto helper = helpers.begin(); helper != helpers.end(); ++helper) {
        if (hasEnded(helper.key())) continue;
        ADD_FAILURE() << helper.value().toStdString() << " still runs";
        // Whatever failed here must not pile up either.
        ::kill(helper.key(), SIGKILL);
    }
}
