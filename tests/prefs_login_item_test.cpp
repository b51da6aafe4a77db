// "Launch at Login" in the Preferences window, on the login items of a temporary home.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "platform/CheckBox.h"
#include "platform/LoginItems.h"
#include "support/TestHome.h"
#include "windows/winPrefs.h"

namespace {
// The autostart folder under the test home's preferences folder, where the login items live.
QString autostart(const TestHome& home) {
    return home.preferences() + QStringLiteral("/autostart");
}

// Only .desktop files, sorted by name, so the lists compared below have a fixed order.
QStringList entries(const TestHome& home) {
    return QDir(autostart(home)).entryList({"*.desktop"}, QDir::Files, QDir::Name);
}

// The exact entry the program writes when the box is ticked. Exec comes from execValue of the
// running executable's path.
QByteArray freshEntry() {
    return "[Desktop Entry]\nType=Application\nName=TARQ Scanner\nIcon=tarq-scanner\nExec=" +
           platform::LoginItems::execValue(QCoreApplication::applicationFilePath().toStdString())
               .toUtf8() +
           "\n";
}

// Opening reads the login items into the box. Closing afterwards means the next opening reads the
// files again.
bool openingTicksTheBox() {
    winPrefs& window = winPrefs::instance();
    const bool ticked = window.btnLaunchAtLogin()->Value();
    window.Close();
    return ticked;
}
}  // namespace

// Opening alone writes nothing. A tick writes tarq-scanner.desktop, and a later opening shows it
// ticked without rewriting the file. An untick deletes it.
TEST(LaunchAtLogin, TickingAddsTheProgramAndUntickingRemovesIt) {
    TestHome home;
    EXPECT_FALSE(openingTicksTheBox());
    EXPECT_TRUE(entries(home).isEmpty());  // opening adds nothing by itself

    winPrefs& window = winPrefs::instance();
    QTest::mouseClick(window.btnLaunchAtLogin(), Qt::LeftButton);
    EXPECT_EQ(entries(home), QStringList({"tarq-scanner.desktop"}));
    const QByteArray entry = readFile(autostart(home) + "/tarq-scanner.desktop");
    EXPECT_TRUE(entry.contains("\nName=TARQ Scanner\n"));
    EXPECT_TRUE(entry.contains(
        "\nExec=" +
        platform::LoginItems::execValue(QCoreApplication::applicationFilePath().toStdString())
            .toUtf8() +
        "\n"));
    window.Close();

    // The next opening shows the box as the files say, and leaves the one item as it is.
    EXPECT_TRUE(openingTicksTheBox());
    EXPECT_EQ(entries(home), QStringList({"tarq-scanner.desktop"}));
    EXPECT_EQ(readFile(autostart(home) + "/tarq-scanner.desktop"), entry);

    winPrefs& again = winPrefs::instance();
    QTest::mouseClick(again.btnLaunchAtLogin(), Qt::LeftButton);
    EXPECT_TRUE(entries(home).isEmpty());
    again.Close();
    EXPECT_FALSE(openingTicksTheBox());
}

// a-other does not count. b-old counts as the program's item, its Name holding "TARQ Scanner"
// within a longer name, and it comes first by file name, so it is the one removed. c-older stays
// and still ticks the box at the next opening.
TEST(LaunchAtLogin, UntickingRemovesOnlyTheFirstMatchingItem) {
    TestHome home;
    const QString folder = autostart(home);
    writeFile(folder + "/a-other.desktop", "[Desktop Entry]\nName=Other Program\n");
    writeFile(folder + "/b-old.desktop", "[Desktop Entry]\nName=My TARQ Scanner (old)\n");
    writeFile(folder + "/c-older.desktop", "[Desktop Entry]\nName=TARQ Scanner\n");

    winPrefs& window = winPrefs::instance();
    ASSERT_TRUE(window.btnLaunchAtLogin()->Value());
    QTest::mouseClick(window.btnLaunchAtLogin(), Qt::LeftButton);
    EXPECT_EQ(entries(home), QStringList({"a-other.desktop", "c-older.desktop"}));
    window.Close();
    EXPECT_TRUE(openingTicksTheBox());
}

// The name match is case-sensitive, so "tarq scanner" leaves the box unticked.
TEST(LaunchAtLogin, ANameInOtherLetterCaseIsNotTheProgram) {
    TestHome home;
    writeFile(autostart(home) + "/x.desktop", "[Desktop Entry]\nName=tarq scanner\n");
    EXPECT_FALSE(openingTicksTheBox());
}

// Hidden=true or X-GNOME-Autostart-enabled=false counts as off. The third case shows the second
// key wins even beside Hidden=false. Opening leaves the user's file byte for byte. A tick replaces
// it with freshEntry, dropping the user's Exec arguments, and an untick deletes it.
TEST(LaunchAtLogin, AnEntryTheDesktopSwitchedOffOpensUntickedAndStaysAsItIs) {
    for (const char* switchedOff : {"Hidden=true\n", "X-GNOME-Autostart-enabled=false\n",
                                    "Hidden=false\nX-GNOME-Autostart-enabled=false\n"}) {
        SCOPED_TRACE(switchedOff);
        TestHome home;
        const QString file = autostart(home) + "/tarq-scanner.desktop";
        const QByteArray usersEntry =
            "[Desktop Entry]\nType=Application\nName=TARQ Scanner\nExec=tarq-scanner --mine\n" +
            QByteArray(switchedOff);
        writeFile(file, usersEntry);
        EXPECT_FALSE(openingTicksTheBox());
        EXPECT_EQ(readFile(file), usersEntry);

        // Ticked by hand, it is a fresh entry; unticked, it goes.
        winPrefs& window = winPrefs::instance();
        QTest::mouseClick(window.btnLaunchAtLogin(), Qt::LeftButton);
        EXPECT_EQ(readFile(file), freshEntry());
        QTest::mouseClick(window.btnLaunchAtLogin(), Qt::LeftButton);
        EXPECT_TRUE(entries(home).isEmpty());
        window.Close();
    }
}

// An entry that is already on is left as it is, byte for byte, even though its Exec differs from
// execValue and it carries an extra delay key.
TEST(LaunchAtLogin, AnEntryAlreadyAsAskedKeepsTheUsersEdits) {
    TestHome home;
    const QString file = autostart(home) + "/tarq-scanner.desktop";
    const QByteArray usersEntry =
        "[Desktop Entry]\nType=Application\nName=TARQ Scanner\nExec=tarq-scanner\nHidden=false\n"
        "X-GNOME-Autostart-Delay=10\n";
    writeFile(file, usersEntry);
    EXPECT_TRUE(openingTicksTheBox());
    EXPECT_EQ(readFile(file), usersEntry);
}
