// Pasting into "Cell #" of the running program on an X display, where Shift+Insert pastes the
// clipboard and a middle click pastes the selection, as on a user's desktop.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "scanner/Libraries.h"
#include "support/DomainDatabaseWriter.h"
#include "support/PrivateDesktop.h"
#include "support/ScannerHarness.h"
#include "support/ScannerProcess.h"
#include "support/StandInPing.h"
#include "support/StatusNotifierHostStandIn.h"
#include "support/TestHome.h"

namespace {
QProcessEnvironment environmentOf(const PrivateDesktop& desktop) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(desktop.environment());
    return environment;
}

// Runs an X client on the desktop to its end; what it printed, trimmed.
QByteArray runOn(const PrivateDesktop& desktop, const QString& program,
                 const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(environmentOf(desktop));
    startChild(process, program, arguments);
    if (!process.waitForFinished(10000)) stopProcess(process, false);
    return process.readAllStandardOutput().trimmed();
}

QByteArray selectionText(const PrivateDesktop& desktop, const QString& selection) {
    return runOn(desktop, "xclip", {"-o", "-selection", selection});
}

// Another client that owns an X selection ("clipboard" or "primary") with this text, from when
// it is made until it goes or another client takes the selection.
class SelectionOwner {
public:
    SelectionOwner(const PrivateDesktop& desktop, const QString& selection,
                   const QByteArray& text) {
        process_.setProcessEnvironment(environmentOf(desktop));
        // In the foreground, so the owner is this test's to stop.
        startChild(process_, "xclip", {"-quiet", "-selection", selection});
        process_.write(text);
        process_.closeWriteChannel();
        owns_ = waitUntil([&] { return selectionText(desktop, selection) == text; });
    }
    ~SelectionOwner() { stopProcess(process_, false); }
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    bool owns() const { return owns_; }

private:
    QProcess process_;
    bool owns_ = false;
};
}  // namespace

TEST(CellNumberOnX11, ShiftInsertAndAMiddleClickPutNoLettersIntoIt) {
    for (const char* tool : {"xdotool", "xclip"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing (scripts/setup test installs it)";
    PrivateDesktop desktop;
    ASSERT_TRUE(desktop.isRunning()) << "needs Xvfb and dbus-daemon";
    TestHome home;
    StandInPing ping(home);
    StoredSettings settings;
    settings.scanInterval = 3600000;
    settings.scanIntervalModifier = "Seconds";
    settings.sendSMS = true;
    settings.carrier = "Verizon";
    settings.smsEmail = "555@vtext.com";
    writeFile(home.preferencesFile(Libraries::kSettingsFileName), settings.bytes());
    writeDomainDatabase(home.preferencesFile(Libraries::kDatabaseFileName),
                        {domainRecord("up.paste.test")});
    const QString record = home.home() + "/watcher.jsonl";
    StatusNotifierHostStandIn tray(desktop.busAddress(), record);
    ASSERT_TRUE(tray.isRunning());

    ScannerProcess::Options options;
    options.desktop = desktop.environment();
    ScannerProcess program(home, options);
    ASSERT_TRUE(waitUntil([&] { return !registeredItems(record).isEmpty(); }, 10000));
    StatusNotifierItemReader item(desktop.bus(), registeredItems(record).first());
    ASSERT_TRUE(item.click(QStringLiteral("Preferences\u2026")));
    QString window;
    ASSERT_TRUE(waitUntil([&] {
        window = runOn(desktop, "xdotool", {"search", "--name", "^Preferences$"}).split('\n')[0];
        return !window.isEmpty();
    }));

    // A click in "Cell #", after its "555"; then the clipboard's text, then the selection's.
    runOn(desktop, "xdotool", {"mousemove", "--window", window, "250", "195", "click", "1"});
    SelectionOwner clipboard(desktop, "clipboard", "ab1c");
    ASSERT_TRUE(clipboard.owns());
    runOn(desktop, "xdotool", {"key", "shift+Insert"});
    SelectionOwner selection(desktop, "primary", "x2y");
    ASSERT_TRUE(selection.owns());
    runOn(desktop, "xdotool", {"click", "2"});

    // A double click selects the number, which the field then offers as the selection: so the
    // field is read from outside, once it has taken both pastes.
    runOn(desktop, "xdotool", {"click", "--repeat", "2", "1"});
    QByteArray shown;
    EXPECT_TRUE(waitUntil([&] {
        shown = selectionText(desktop, "primary");
        return shown != "x2y";
    }));
    EXPECT_EQ(shown.toStdString(), "55512");

    // The window closes with the program and stores the number.
    ASSERT_TRUE(program.terminate());
    settings.smsEmail = "55512@vtext.com";
    EXPECT_EQ(readFile(home.preferencesFile(Libraries::kSettingsFileName)).toHex().toStdString(),
              settings.bytes().toHex().toStdString());
}
