/*
 * Tests LoginItems, the list of desktop entries in the autostart folder under the test home's
 * preferences directory. Tests write entry files directly, then check Count, DisplayName, Remove
 * and AddFile, and build a fresh LoginItems where the folder must be read anew. execValue is
 * checked for how it quotes the program path into Exec. The written entry is also checked with
 * desktop-file-validate and launched through gio, to see that GLib starts exactly the program.
 * Another case set checks that entries switched off through Hidden or X-GNOME-Autostart-enabled
 * are left out.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include "platform/LoginItems.h"
#include "support/TestHome.h"

namespace {
// The folder the entries are read from and written to.
QString autostart(const TestHome& home) {
    return home.preferences() + QStringLiteral("/autostart");
}

// Collects DisplayName for indices 0 to Count()-1, in list order.
QStringList names(const platform::LoginItems& items) {
    QStringList result;
    for (int i = 0; i < items.Count(); ++i) result << items.DisplayName(i);
    return result;
}
}  // namespace

TEST(LoginItems, AreTheDesktopEntriesOfTheAutostartFolderInFileNameOrder) {
    TestHome home;
    // A missing folder gives an empty list, not a failure.
    EXPECT_EQ(platform::LoginItems().Count(), 0);  // no folder at all

    const QString folder = autostart(home);
    writeFile(folder + "/b.desktop", "[Desktop Entry]\nType=Application\nName=Bee\nExec=bee\n");
    writeFile(folder + "/a.desktop",
              "# a comment\n[Desktop Entry]\nName[de]=Ein TARQ Scanner\nName = TARQ Scanner "
              "Beta\r\nExec=a\n");
    writeFile(folder + "/c.txt", "[Desktop Entry]\nName=Not an entry\n");
    // A directory with the .desktop suffix must be skipped.
    QDir().mkpath(folder + "/d.desktop");  // a folder, not an entry
    writeFile(folder + "/e.desktop", "[Other Group]\nName=Elsewhere\n[Desktop Entry]\nExec=e\n");
    writeFile(folder + "/f.desktop", "[Desktop Entry]\nName=\\sTARQ\\sScanner\\\\2\n");

    const platform::LoginItems items;
    EXPECT_EQ(names(items), QStringList({"TARQ Scanner Beta", "Bee", "", " TARQ Scanner\\2"}));
    // Indices outside 0..Count()-1 give an empty name.
    EXPECT_EQ(items.DisplayName(-1), "");
    EXPECT_EQ(items.DisplayName(4), "");
}

TEST(LoginItems, RemoveDeletesTheItemsFileAndSaysWhetherItWent) {
    TestHome home;
    const QString folder = autostart(home);
    writeFile(folder + "/a.desktop", "[Desktop Entry]\nName=A\n");
    writeFile(folder + "/b.desktop", "[Desktop Entry]\nName=B\n");
    platform::LoginItems items;

    // Removing deletes the file, and the same list then holds only B.
    EXPECT_TRUE(items.Remove(0));
    EXPECT_FALSE(QFile::exists(folder + "/a.desktop"));
    EXPECT_EQ(names(items), QStringList({"B"}));

    QFile::remove(folder + "/b.desktop");  // gone behind the list's back
    // False both when the file has already gone and when the index is out of range.
    EXPECT_FALSE(items.Remove(0));
    EXPECT_FALSE(items.Remove(5));
    EXPECT_FALSE(items.Remove(-1));
}

TEST(LoginItems, AddFileWritesTheProgramsOneEntryAndRewritesIt) {
    TestHome home;
    const QString file = autostart(home) + "/tarq-scanner.desktop";
    platform::LoginItems items;
    // Writes tarq-scanner.desktop with a fixed Type, Name and Icon and the quoted program path as
    // Exec.
    ASSERT_TRUE(items.AddFile(platform::FolderItem("/usr/bin/tarq-scanner")));
    EXPECT_EQ(readFile(file),
              "[Desktop Entry]\nType=Application\nName=TARQ Scanner\nIcon=tarq-scanner\n"
              "Exec=\"/usr/bin/tarq-scanner\"\n");
    EXPECT_EQ(names(items), QStringList({"TARQ Scanner"}));

    // A second AddFile, from another list, rewrites the same file, so there is still one entry.
    ASSERT_TRUE(platform::LoginItems().AddFile(platform::FolderItem("/opt/tarq/tarq-scanner")));
    EXPECT_TRUE(readFile(file).endsWith("Exec=\"/opt/tarq/tarq-scanner\"\n"));
    EXPECT_EQ(platform::LoginItems().Count(), 1);
}

TEST(LoginItems, TheProgramPathIsQuotedSoNothingInItChangesTheCommand) {
    // Inside the quotes " ` $ \ take a backslash and % is doubled; then the value's own escapes
    // double every backslash and spell out line breaks.
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/my apps/tarq", R"("/opt/my apps/tarq")"},
        {"/opt/100%/tarq %f", R"("/opt/100%%/tarq %%f")"},
        {"/opt/a\"b/tarq", R"("/opt/a\\"b/tarq")"},
        {"/opt/$HOME/`id`", R"("/opt/\\$HOME/\\`id\\`")"},
        {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
        {"/opt/it's;a|b&c", R"("/opt/it's;a|b&c")"},
        {"/opt/line\nbreak", R"("/opt/line\nbreak")"},
    };
    // Worked example: in /opt/a"b/tarq the quote first becomes \" inside the quotes. The value
    // escape then doubles that backslash, giving \\" in the file.
    for (const Case& c : cases)
        EXPECT_EQ(platform::LoginItems::execValue(c.path), c.exec) << c.path;
}

TEST(LoginItems, ADesktopSessionStartsExactlyTheProgramWhateverItsPath) {
    // GLib reads the entry as GNOME's session does; the program records how it was started.
    const QString gio = QStandardPaths::findExecutable("gio");
    // gio launch reads and starts the entry the way GLib does for the session.
    ASSERT_FALSE(gio.isEmpty()) << "gio (libglib2.0-bin) is needed";
    TestHome home;
    const QString record = home.home() + "/started";
    // Spaces, quotes, shell metacharacters and a tab, each of which must reach the program
    // unchanged as part of its path.
    const char* folders[] = {"my apps", "it's",        "say \"hi\"",  "$HOME",
                             "`id`",    "back\\slash", ";|&<>~*?#()", "tab\there"};
    for (const char* folder : folders) {
        SCOPED_TRACE(folder);
        const QString program = home.home() + "/" + QString::fromUtf8(folder) + "/tarq-scanner";
        // The script records its own path ($0) and its argument count ($#), one per line. The
        // expected record is the program path and 0.
        writeFile(program,
                  "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" > \"" + record.toUtf8() + "\"\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Removes the previous folder's record, so the wait below cannot pass on old output.
        QFile::remove(record);
        ASSERT_TRUE(platform::LoginItems().AddFile(platform::FolderItem(program.toStdString())));

        const QString entry = autostart(home) + "/tarq-scanner.desktop";
        EXPECT_EQ(QProcess::execute("desktop-file-validate", {entry}), 0);
        EXPECT_EQ(QProcess::execute(gio, {"launch", entry}), 0);
        // Polls until the record ends with a newline, so the comparison below sees the script's
        // whole output.
        EXPECT_TRUE(waitUntil([&] { return readFile(record).endsWith('\n'); }));
        EXPECT_EQ(readFile(record), program.toUtf8() + "\n0\n");
    }
}

TEST(LoginItems, AnUnwritableAutostartFolderIsReportedAndLeavesNothing) {
    TestHome home;
    // A plain file where the folder belongs makes writing the entry impossible. AddFile must then
    // return false and leave no entry.
    writeFile(autostart(home), "a file where the folder should be");
    EXPECT_FALSE(platform::LoginItems().AddFile(platform::FolderItem("/usr/bin/tarq-scanner")));
    EXPECT_EQ(platform::LoginItems().Count(), 0);
}

TEST(LoginItems, AnEntryTheDesktopSwitchedOffIsNone) {
    // Read as GLib reads it for GNOME's session: booleans "true"/"1" and "false"/"0", trailing
    // blanks aside; keys case-sensitive; only the [Desktop Entry] group; the last value wins.
    const struct Case {
        // item says whether the entry should still be listed.
        const char* keys;  // after "[Desktop Entry]\nName=TARQ Scanner\n"
        bool item;
    } cases[] = {
        {"", true},
        {"Hidden=true\n", false},
        {"Hidden=false\n", true},
        {"X-GNOME-Autostart-enabled=false\n", false},
        {"X-GNOME-Autostart-enabled=true\n", true},
        {"Hidden=false\nX-GNOME-Autostart-enabled=false\n", false},
        {"Hidden=true\nX-GNOME-Autostart-enabled=true\n", false},
        {"  Hidden \t=  true \t\r\n", false},
        {"Hidden=1\n", false},
        {"X-GNOME-Autostart-enabled=0\n", false},
        {"Hidden=True\n", true},  // no boolean: the default holds
        {"Hidden=yes\n", true},
        {"hidden=true\n", true},
        {"Hidden[de]=true\n", true},
        {"# Hidden=true\n", true},
        {"Hidden=true\nHidden=false\n", true},
        {"Hidden=false\nHidden=true\n", false},
        {"[Desktop Action quit]\nHidden=true\n", true},
        {"[Other]\nHidden=true\n[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n", true},
        {"[Other]\n[Desktop Entry] \nHidden=true\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        TestHome home;
        writeFile(autostart(home) + "/tarq-scanner.desktop",
                  "[Desktop Entry]\nName=TARQ Scanner\n" + QByteArray(c.keys));
        // For example "Hidden=false\nHidden=true\n" ends with true, since the last value wins, so
        // the list is empty. A header with a trailing blank still opens [Desktop Entry].
        EXPECT_EQ(names(platform::LoginItems()),
                  c.item ? QStringList({"TARQ Scanner"}) : QStringList());
    }
}
