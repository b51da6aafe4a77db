#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/FolderItem.h"
#include "scanner/Libraries.h"
#include "support/TestHome.h"

using namespace Libraries;

namespace {
class LogStore : public ::testing::Test {
protected:
    QString path(const QString& name) const { return home.preferencesFile(name); }
    QByteArray log() const { return readFile(path(kLogFileName)); }
    TestHome home;
};
}  // namespace

TEST_F(LogStore, EntriesArePrecededByACarriageReturnAndTheFileEndsWithOneLineEnding) {
    writeToLogFile("");
    EXPECT_FALSE(QFile::exists(path(kLogFileName)));

    writeToLogFile("first");
    EXPECT_EQ(log(), "\rfirst\n");
    writeToLogFile("second\r\nline");
    EXPECT_EQ(log(), "\rfirst\rsecond\r\nline\n");

    // After a restart the loaded text keeps its final line ending.
    theLog.clear();
    readLog();
    EXPECT_EQ(theLog, "\rfirst\rsecond\r\nline\n");
    writeToLogFile("third");
    EXPECT_EQ(log(), "\rfirst\rsecond\r\nline\n\rthird\n");
}

TEST_F(LogStore, AMissingLogLeavesTheTextEmpty) {
    readLog();
    EXPECT_TRUE(theLog.isEmpty());
}

TEST_F(LogStore, ALogFileThatCannotBeCreatedIsWrittenUnderTheFallbackNameAndMovedIntoPlace) {
    writeToLogFile("kept in memory");
    // A folder standing where the log file goes: it cannot be created as a file.
    QFile::remove(path(kLogFileName));
    QDir().mkpath(path(kLogFileName) + "/inside");
    writeToLogFile("after");
    EXPECT_EQ(log(), "\rkept in memory\rafter\n");
    EXPECT_TRUE(QFileInfo(path(kDisplacedLogFileName) + "/inside").isDir());
    EXPECT_FALSE(QFile::exists(path(kFallbackLogFileName)));
}

TEST_F(LogStore, WhenNothingCanBeWrittenTheEntriesWaitInMemoryForTheNextWrite) {
    QDir().mkpath(path(kLogFileName));
    QDir().mkpath(path(kFallbackLogFileName));
    writeToLogFile("one");
    EXPECT_EQ(theLog, "\rone");
    EXPECT_TRUE(QFileInfo(path(kLogFileName)).isDir());

    QDir(path(kLogFileName)).removeRecursively();
    QDir(path(kFallbackLogFileName)).removeRecursively();
    writeToLogFile("two");
    EXPECT_EQ(log(), "\rone\rtwo\n");
}

TEST_F(LogStore, ALogThatCouldNotBeReadAtStartIsKeptAsideNotOverwritten) {
    // Something unreadable stands under the log's name, and the displaced name is taken too.
    QDir().mkpath(path(kLogFileName) + "/old entries");
    writeFile(path(kDisplacedLogFileName), "earlier displaced log");
    readLog();
    EXPECT_TRUE(theLog.isEmpty());

    writeToLogFile("new");
    EXPECT_EQ(log(), "\rnew\n");
    EXPECT_EQ(readFile(path(kDisplacedLogFileName)), "earlier displaced log");
    EXPECT_TRUE(QFileInfo(path(kDisplacedLogFileName) + ".1/old entries").isDir());
}

TEST(OddFiles, APipeUnderOneOfTheProgramsNamesIsNeverWaitedOn) {
    TestHome home;
    for (const QString& name : {kLogFileName, kSettingsFileName, kDatabaseFileName})
        ASSERT_EQ(::mkfifo(QFile::encodeName(home.preferencesFile(name)).constData(), 0600), 0);
    // Each of these would block in open() on a pipe that nobody writes to.
    readLog();
    EXPECT_TRUE(theLog.isEmpty());
    readPrefs();
    EXPECT_EQ(scanInterval, 0);
    EXPECT_FALSE(platform::FolderItem(home.preferencesFile(kDatabaseFileName).toStdString())
                     .OpenAsBinaryFile());

    // Writing replaces the pipes with files instead of waiting for a reader.
    writePrefs();
    EXPECT_TRUE(QFileInfo(home.preferencesFile(kSettingsFileName)).isFile());
    writeToLogFile("entry");
    EXPECT_EQ(readFile(home.preferencesFile(kLogFileName)), "\rentry\n");
}
