// Whole-file replacement as the settings and the log use it: through symbolic links, with the old
// file's permissions from the temporary file's first moment, and what a crash mid-write left.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <climits>
#include <optional>

#include "platform/FileReplacement.h"
#include "platform/FolderItem.h"
#include "scanner/Libraries.h"
#include "support/DomainDatabaseWriter.h"
#include "support/ScannerHarness.h"
#include "support/ScannerProcess.h"
#include "support/StandInPing.h"
#include "support/TestHome.h"

using platform::FileReplacement;
using platform::FolderItem;

namespace {
FolderItem item(const QString& path) {
    return FolderItem(path.toStdString());
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// A PID no process can have: above the kernel's largest.
pid_t deadPid() {
    const long max = readFile("/proc/sys/kernel/pid_max").trimmed().toLong();
    return pid_t(max > 0 && max < INT_MAX ? max + 1 : INT_MAX);
}

QString temporaryName(const QString& file, qint64 pid, const QString& serial = "1") {
    return "." + file + "." + QString::number(pid) + "-" + serial + ".new";
}

mode_t modeOf(const QString& path) {
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Sets the umask for a scope.
struct Umask {
    explicit Umask(mode_t mask) : old(::umask(mask)) {}
    ~Umask() { ::umask(old); }
    mode_t old;
};

struct PathCase {
    const char* name;
    // Links made before the write, each from a name in the preferences folder (or "elsewhere/")
    // to the text it holds; the write goes to "log".
    QList<std::pair<QString, QString>> links;
    // The file that must hold the new content, relative to the home; empty: the write fails.
    QString written;
    // What stood there before, when it did.
    QByteArray old;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

class ReplacementPath : public testing::TestWithParam<PathCase> {};
}  // namespace

TEST_P(ReplacementPath, TheLinksStandAndTheFileTheyNameHoldsTheContent) {
    const PathCase& c = GetParam();
    TestHome home;
    QDir(home.home()).mkpath("elsewhere");
    for (const auto& [from, to] : c.links)
        ASSERT_TRUE(QFile::link(to, home.preferences() + "/" + from)) << from.toStdString();
    if (!c.old.isEmpty()) writeFile(home.home() + "/" + c.written, c.old);
    const QString log = home.preferencesFile("log");
    const QStringList elsewhereBefore = filesIn(home.home() + "/elsewhere");

    EXPECT_EQ(item(log).ReplaceWithBytes("new"), !c.written.isEmpty());
    for (const auto& [from, to] : c.links)
        EXPECT_EQ(QFileInfo(home.preferences() + "/" + from).symLinkTarget(),
                  QFileInfo(QFileInfo(home.preferences() + "/" + from).absolutePath() + "/" + to)
                      .absoluteFilePath())
            << from.toStdString();
    if (c.written.isEmpty()) {
        // Nothing made, nothing left behind.
        EXPECT_EQ(filesIn(home.home() + "/elsewhere"), elsewhereBefore);
        EXPECT_EQ(filesIn(home.preferences()).filter(".new"), QStringList());
        return;
    }
    EXPECT_EQ(readFile(home.home() + "/" + c.written), "new");
    EXPECT_EQ(readFile(log), "new");
    EXPECT_EQ(filesIn(home.preferences()).filter(".new"), QStringList());
    EXPECT_EQ(filesIn(home.home() + "/elsewhere").filter(".new"), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacementPath,
    testing::Values(
        PathCase{"PlainNew", {}, "config/log", {}}, PathCase{"PlainOld", {}, "config/log", "old"},
        PathCase{"LinkToAMissingFile", {{"log", "../elsewhere/target"}}, "elsewhere/target", {}},
        PathCase{"LinkToAFile", {{"log", "../elsewhere/target"}}, "elsewhere/target", "old"},
        PathCase{"RelativeLinkInItsOwnFolder", {{"log", "target"}}, "config/target", {}},
        PathCase{
            "Chain", {{"log", "middle"}, {"middle", "../elsewhere/last"}}, "elsewhere/last", "old"},
        PathCase{"LinkIntoAMissingFolder", {{"log", "../nowhere/target"}}, {}, {}},
        PathCase{"LinksInALoop", {{"log", "other"}, {"other", "log"}}, {}, {}}),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// The temporary file is never readable by more than the old file, not even for a moment; a new
// file gets the usual default.
TEST(FileReplacement, TheTemporaryFileHasTheOldPermissionsFromItsFirstMoment) {
    const struct Case {
        const char* name;
        std::optional<mode_t> old;
        mode_t umask;
        mode_t atCreation;
        mode_t result;
    } cases[] = {
        {"private file, open umask", 0600, 0, 0600, 0600},
        {"group-readable file, strict umask", 0640, 077, 0600, 0640},
        {"read-only file", 0400, 022, 0400, 0400},
        {"new file", std::nullopt, 022, 0644, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        const QString file = home.preferencesFile("settings");
        if (c.old) {
            writeFile(file, "old");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), *c.old), 0);
        }
        std::optional<mode_t> seen;
        FileReplacement::onTemporaryCreated = [&](const std::filesystem::path& temporary) {
            seen = modeOf(QString::fromStdString(temporary.string()));
        };
        {
            Umask mask(c.umask);
            EXPECT_TRUE(item(file).ReplaceWithBytes("new"));
        }
        FileReplacement::onTemporaryCreated = nullptr;
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, c.atCreation) << std::oct << *seen;
        EXPECT_EQ(modeOf(file), c.result) << std::oct << modeOf(file);
        EXPECT_EQ(readFile(file), "new");
    }
}

TEST(FileReplacement, LeftoversOfProcessesThatAreGoneAreRemovedAndNothingElse) {
    TestHome home;
    const QString folder = home.home() + "/elsewhere";
    const QString name = "settings";
    writeFile(folder + "/" + name, "current");
    // The file is reached through a link: its leftovers lie beside the file, under its name.
    ASSERT_TRUE(QFile::link(folder + "/" + name, home.preferencesFile("linked")));
    const pid_t dead = deadPid();
    const QStringList stale = {temporaryName(name, dead), temporaryName(name, dead, "27")};
    const QStringList kept = {
        temporaryName(name, ::getpid()),  // a running process: this one
        temporaryName(name, 1),           // a running process that may not be this user's
        temporaryName("other", dead),     // another file's
        "." + name + "." + QString::number(dead) + "-x.new",
        "." + name + "." + QString::number(dead) + ".new",
        // Names other tools leave (editors, sync clients, install), the shortest sharing a dot
        // between the prefix and the suffix.
        "." + name + ".new",
        "." + name + "..new",
        "." + name + ".-.new",
        "." + name + ".1-.new",
        "." + name + ".-1.new",
        "." + name + ".x1-2.new",
        "." + name + "." + QString::number(dead) + "-1.new.keep",
        name + "." + QString::number(dead) + "-1.new",
        name,
    };
    for (const QString& file : stale + kept)
        if (file != name) writeFile(folder + "/" + file, "partial");
    // Only regular files go.
    ASSERT_TRUE(QDir(folder).mkdir(temporaryName(name, dead, "2")));
    ASSERT_TRUE(QFile::link(name, folder + "/" + temporaryName(name, dead, "3")));

    item(home.preferencesFile("linked")).RemoveStaleReplacements();

    QStringList expected = kept;
    expected << temporaryName(name, dead, "2") << temporaryName(name, dead, "3");
    expected.sort();
    EXPECT_EQ(filesIn(folder), expected);
    EXPECT_EQ(readFile(folder + "/" + name), "current");
    EXPECT_TRUE(QFileInfo(home.preferencesFile("linked")).isSymLink());
}

TEST(FolderItem, DeletingALinkedFileKeepsTheLink) {
    TestHome home;
    const QString target = home.home() + "/elsewhere/log";
    writeFile(target, "old");
    const QString link = home.preferencesFile("log");
    ASSERT_TRUE(QFile::link("../elsewhere/log", link));
    EXPECT_TRUE(item(link).Delete());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_FALSE(QFile::exists(target));
    // Nothing left to delete.
    EXPECT_FALSE(item(link).Delete());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The program itself, started where a crashed copy left temporary files beside its settings (in
// the synced folder) and its log, which is a link to a file not made yet in another folder.
TEST(FileReplacement, TheProgramWritesItsLogThroughALinkAndClearsWhatACrashLeft) {
    using namespace Libraries;
    TestHome home;
    StandInPing ping(home);
    writeFile(home.preferencesFile(kMarkerFileName), {});
    StoredSettings settings;
    settings.scanInterval = 200;
    settings.scanIntervalModifier = "Seconds";
    writeFile(home.synced() + "/" + kSettingsFileName, settings.bytes());
    writeDomainDatabase(home.synced() + "/" + kDatabaseFileName, {domainRecord("down.link.test")});
    const QString target = home.home() + "/logs/scanner.log";
    QDir(home.home()).mkpath("logs");
    ASSERT_TRUE(QFile::link(target, home.preferencesFile(kLogFileName)));

    const pid_t dead = deadPid();
    const QStringList stale = {
        home.synced() + "/" + temporaryName(kSettingsFileName, dead),
        home.home() + "/logs/" + temporaryName("scanner.log", dead),
        home.preferencesFile(temporaryName(kFallbackLogFileName, dead)),
    };
    // The temporary file of a copy still running, here this test, and what other tools left.
    QStringList kept = {home.synced() + "/" + temporaryName(kSettingsFileName, ::getpid())};
    for (const char* odd : {".new", "..new", ".-.new", ".1-.new", ".-1.new", ".x1-2.new"}) {
        kept << home.synced() + "/." + kSettingsFileName + odd;
        kept << home.home() + "/logs/.scanner.log" + odd;
    }
    for (const QString& file : stale + kept) writeFile(file, "partial");

    ScannerProcess program(home);
    ASSERT_TRUE(waitUntil([&] { return readFile(target).contains("down.link.test"); }, 10000))
        << program.standardError().constData();
    EXPECT_TRUE(QFileInfo(home.preferencesFile(kLogFileName)).isSymLink());
    EXPECT_EQ(QFileInfo(home.preferencesFile(kLogFileName)).symLinkTarget(), target);
    EXPECT_TRUE(readFile(target).startsWith("\r\r\r====OFFLINE===="));
    for (const QString& file : stale) EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
    for (const QString& file : kept) EXPECT_TRUE(QFile::exists(file)) << file.toStdString();

    ASSERT_TRUE(program.terminate());
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(QFileInfo(home.preferencesFile(kLogFileName)).isSymLink());
    EXPECT_EQ(readFile(home.synced() + "/" + kSettingsFileName), settings.bytes());
}
