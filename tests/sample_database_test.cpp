/*
 * Runs the sample-database tool as a child process inside a TestHome and checks what it leaves.
 * The database it writes must be read by tmrScan::readDomains into the given domains. A second run
 * must exit with status 1 and leave the file and folder as they were. No arguments, or an empty
 * domain among them, must exit with 2 and write nothing.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/TestHome.h"

namespace {
struct ToolRun {
    int exitCode;
    QString errors;
};

ToolRun sampleDatabase(const QStringList& domains) {
    QProcess tool;
    startChild(tool, TARQ_SAMPLE_DATABASE, domains);
    tool.waitForFinished(30000);
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardError())};
}
}  // namespace

TEST(SampleDatabase, WritesADatabaseTheScannerReadsAndNeverReplacesOne) {
    TestHome home;
    const QString database = home.preferencesFile(Libraries::kDatabaseFileName);
    EXPECT_EQ(sampleDatabase({"127.0.0.1", "localhost"}).exitCode, 0);
    tmrScan scan;
    scan.readDomains();
    EXPECT_EQ(scan.server, QStringList({QString(), "127.0.0.1", "localhost"}));

    const QByteArray first = readFile(database);
    const ToolRun again = sampleDatabase({"other.example"});
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.errors.contains("already there")) << again.errors.toStdString();
    EXPECT_EQ(readFile(database), first);
    // Only the database is left: the hidden draft from the failed rename is removed as well.
    EXPECT_EQ(QDir(home.preferences()).entryList(QDir::Files | QDir::Hidden),
              QStringList({Libraries::kDatabaseFileName}));
}

TEST(SampleDatabase, WantsAtLeastOneDomain) {
    TestHome home;
    EXPECT_EQ(sampleDatabase({}).exitCode, 2);
    EXPECT_EQ(sampleDatabase({"a.example", ""}).exitCode, 2);
    EXPECT_FALSE(QFile::exists(home.preferencesFile(Libraries::kDatabaseFileName)));
}
