/*
 * Tests tmrScan::readDomains, which fills scan.server from the encrypted domain database with an
 * empty first entry followed by the active domains, and stores the file's modification time in
 * Libraries::lastRead. The fixture clears lastRead before each test and writes databases, account
 * keys and the marker file under a TestHome. Tests call readDomains repeatedly to show that a file
 * is read again only when its time differs from lastRead. The marker chooses between the
 * preferences and synced folders at each read, and the account file's key= line chooses the key.
 * Damaged files give what could be decoded, silently, while a key that yields no plausible domain
 * is reported once per change.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <filesystem>

#include "scanner/AccountSettings.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/DomainDatabaseSamples.h"
#include "support/DomainDatabaseWriter.h"
#include "support/StderrCapture.h"
#include "support/TestHome.h"

// Layouts name only the fields a test changes; GCC warns about the others despite their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The time readDomains is expected to store, as Qt reads it, for comparison with
// lastRead->moment().
QDateTime modificationTime(const QString& path) {
    return QFileInfo(path).lastModified();
}

// Shifts the file's time by a signed amount, so a test can mark a change while keeping the
// content, or change the content while keeping the time.
void shiftModificationTime(const QString& path, std::chrono::milliseconds by) {
    const fs::path file = path.toStdString();
    fs::last_write_time(file, fs::last_write_time(file) + by);
}

class ReadDomains : public ::testing::Test {
protected:
    // lastRead is static state shared with the scanner; without this reset, a time left by an
    // earlier test could make a new file look unchanged.
    void SetUp() override { Libraries::lastRead.reset(); }

    QString preferencesDatabase() const {
        return home.preferencesFile(Libraries::kDatabaseFileName);
    }
    QString syncedDatabase() const { return home.synced() + '/' + Libraries::kDatabaseFileName; }
    void writeMarker() const { writeFile(home.preferencesFile(Libraries::kMarkerFileName), ""); }
    void writeKey(const QByteArray& key) const {
        writeFile(home.preferencesFile(AccountSettings::kFileName),
                  "[database]\nkey=" + key + "\n");
    }
    QStringList withPlaceholder(const QStringList& domains) const {
        // In these tests readDomains puts an empty string before the domains; this builds that
        // expected form.
        return QStringList{QString()} + domains;
    }

    TestHome home;
    tmrScan scan;
};

TEST_F(ReadDomains, ReadsEachFormAfterThePlaceholderAndRemembersTheTime) {
    // Every format version must give the same active list and replace the stale entries already in
    // scan.server.
    for (const QByteArray version : {"1.8", "1.9", "2", "1.10"}) {
        SCOPED_TRACE(version.toStdString());
        // Cleared on each pass, so that each version is read as a first read.
        Libraries::lastRead.reset();
        scan.server = {QString(), "stale-1.example", "stale-2.example"};
        writeDomainDatabase(preferencesDatabase(), kMixedRecords, {.version = version});
        scan.readDomains();
        EXPECT_EQ(scan.server, withPlaceholder(kMixedActive));
        ASSERT_TRUE(Libraries::lastRead.has_value());
        EXPECT_EQ(Libraries::lastRead->moment(), modificationTime(preferencesDatabase()));
    }
}

TEST_F(ReadDomains, EmptyDatabaseLeavesOnlyThePlaceholder) {
    scan.server = {QString(), "stale.example"};
    writeDomainDatabase(preferencesDatabase(), {});
    scan.readDomains();
    EXPECT_EQ(scan.server, QStringList{QString()});
}

// Before any read the last time is a day ago, so any file time counts as a change, also one
// older than that or in the future.
TEST_F(ReadDomains, FirstReadTakesAnyModificationTime) {
    // The shifts are none, three days back and one hour ahead. With lastRead cleared, each of them
    // is read.
    for (const auto shift :
         {0ms, std::chrono::milliseconds(-3 * 24h), std::chrono::milliseconds(1h)}) {
        SCOPED_TRACE(shift.count());
        Libraries::lastRead.reset();
        writeDomainDatabase(preferencesDatabase(), kMixedRecords);
        shiftModificationTime(preferencesDatabase(), shift);
        scan.readDomains();
        EXPECT_EQ(scan.server, withPlaceholder(kMixedActive));
        ASSERT_TRUE(Libraries::lastRead.has_value());
        EXPECT_EQ(Libraries::lastRead->moment(), modificationTime(preferencesDatabase()));
    }
}

TEST_F(ReadDomains, MissingDatabaseChangesNothing) {
    // The fixed earlier time carries milliseconds, so the check shows that a stored time survives
    // a missing file exactly and is not rewritten.
    const QStringList before = {QString(), "kept.example"};
    const std::optional<platform::Date> earlier =
        platform::Date(QDateTime::fromMSecsSinceEpoch(1'600'000'000'123));
    for (const auto& lastRead : {std::optional<platform::Date>(), earlier}) {
        Libraries::lastRead = lastRead;
        scan.server = before;
        scan.readDomains();
        EXPECT_EQ(scan.server, before);
        EXPECT_EQ(Libraries::lastRead, lastRead);
    }
}

// The marker picks the folder. The other folder's file is never used as a fallback: when the
// chosen file is missing, scan.server keeps its earlier contents.
TEST_F(ReadDomains, MarkerFileChoosesTheLocationAtEveryRead) {
    const QStringList preferencesList = {"preferences.example"};
    const QStringList syncedList = {"synced.example"};
    const QStringList before = {QString(), "before.example"};
    struct Case {
        const char* name;
        bool marker, inPreferences, inSynced;
        QStringList expected;
    } cases[] = {
        {"no marker, both", false, true, true, withPlaceholder(preferencesList)},
        {"no marker, synced only", false, false, true, before},
        {"marker, both", true, true, true, withPlaceholder(syncedList)},
        {"marker, preferences only", true, true, false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(home.preferencesFile(Libraries::kMarkerFileName));
        QFile::remove(preferencesDatabase());
        QFile::remove(syncedDatabase());
        if (c.marker) writeMarker();
        if (c.inPreferences)
            writeDomainDatabase(preferencesDatabase(), {domainRecord(preferencesList[0])});
        if (c.inSynced) writeDomainDatabase(syncedDatabase(), {domainRecord(syncedList[0])});
        Libraries::lastRead.reset();
        scan.server = before;
        scan.readDomains();
        EXPECT_EQ(scan.server, c.expected);
    }

    // The marker appearing between two scans moves the next read to the synced folder.
    QFile::remove(home.preferencesFile(Libraries::kMarkerFileName));
    writeDomainDatabase(preferencesDatabase(), {domainRecord(preferencesList[0])});
    writeDomainDatabase(syncedDatabase(), {domainRecord(syncedList[0])});
    // The synced copy gets a time 5 seconds apart, so switching folders after the marker appears
    // also brings a time unlike lastRead.
    shiftModificationTime(syncedDatabase(), 5s);
    Libraries::lastRead.reset();
    scan.readDomains();
    EXPECT_EQ(scan.server, withPlaceholder(preferencesList));
    writeMarker();
    scan.readDomains();
    EXPECT_EQ(scan.server, withPlaceholder(syncedList));
}

// New content under the same modification time is not read; any other time, later or earlier,
// means a read.
TEST_F(ReadDomains, OnlyAChangedTimeMeansARead) {
    // The shifts of plus and minus 1 ms show that even the smallest difference, in either
    // direction, counts as a change.
    for (const auto shift : {0ms, 1ms, -1ms, std::chrono::milliseconds(2s),
                             std::chrono::milliseconds(-2s), std::chrono::milliseconds(-72h)}) {
        SCOPED_TRACE(shift.count());
        Libraries::lastRead.reset();
        writeDomainDatabase(preferencesDatabase(), kMixedRecords);
        scan.readDomains();
        ASSERT_EQ(scan.server, withPlaceholder(kMixedActive));

        const fs::path file = preferencesDatabase().toStdString();
        const auto time = fs::last_write_time(file);
        writeDomainDatabase(preferencesDatabase(), {domainRecord("new.example")});
        fs::last_write_time(file, time + shift);
        scan.readDomains();
        // Only an unchanged time keeps the old list; any other shift brings the new domain and
        // updates lastRead to the new time.
        if (shift == 0ms) {
            EXPECT_EQ(scan.server, withPlaceholder(kMixedActive));
        } else {
            EXPECT_EQ(scan.server, withPlaceholder({"new.example"}));
            EXPECT_EQ(Libraries::lastRead->moment(), modificationTime(preferencesDatabase()));
        }
    }
}

TEST_F(ReadDomains, UsesTheKeyFromTheAccountFile) {
    const QByteArray accountKey = "ZX81ZX81ZX81ZX81";
    writeKey(accountKey);
    // Encrypted under the account file's key, the database gives the active list.
    writeDomainDatabase(preferencesDatabase(), kMixedRecords, {.key = accountKey});
    scan.readDomains();
    EXPECT_EQ(scan.server, withPlaceholder(kMixedActive));

    // Once the database is rewritten under the default key while the account key stays, it is
    // still decrypted with the account key and no longer gives the list. The 1 s shift makes sure
    // the rewrite is read.
    writeDomainDatabase(preferencesDatabase(), kMixedRecords, {.key = kDefaultKey});
    shiftModificationTime(preferencesDatabase(), 1s);
    scan.readDomains();
    EXPECT_NE(scan.server, withPlaceholder(kMixedActive));
}

// Damaged databases give what could be read, silently, and count as read.
TEST_F(ReadDomains, DamagedDatabasesGiveWhatWasRead) {
    const QByteArray whole = domainDatabaseBytes(kMixedRecords);
    // The payload is the joined records padded up to a multiple of 8 and sits at the end of the
    // file. For example, a 37-byte join takes (37 + 7) / 8 * 8 = 40 bytes, so payloadStart is
    // whole.size() - 40.
    const qsizetype payloadSize = (joinRecords(kMixedRecords).size() + 7) / 8 * 8;
    const qsizetype payloadStart = whole.size() - payloadSize;
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray accountKey;  // empty: no account file
        QStringList expected;
    } cases[] = {
        {"empty file", "", "", {}},
        {"header cut", whole.left(40), "", {}},
        {"length cut", whole.left(payloadStart - 2), "", {}},
        {"payload cut inside a block", whole.left(payloadStart + 13), "", {"alpha.ex"}},
        {"negative length", domainDatabaseBytes(kMixedRecords, {.declaredLength = -1}), "", {}},
        {"length past the end", domainDatabaseBytes(kMixedRecords, {.declaredLength = 1 << 30}), "",
         kMixedActive},
        {"weak key", domainDatabaseBytes(kMixedRecords, {.key = kWeakKey}), kWeakKey, {}},
        {"key too long",
         domainDatabaseBytes(kMixedRecords, {.key = QByteArray(56, 'K')}),
         QByteArray(57, 'K'),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(home.preferencesFile(AccountSettings::kFileName));
        if (!c.accountKey.isEmpty()) writeKey(c.accountKey);
        writeFile(preferencesDatabase(), c.bytes);
        Libraries::lastRead.reset();
        scan.server = {QString(), "stale.example"};
        ::testing::internal::CaptureStderr();
        scan.readDomains();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(scan.server, withPlaceholder(c.expected));
        ASSERT_TRUE(Libraries::lastRead.has_value());
        EXPECT_EQ(Libraries::lastRead->moment(), modificationTime(preferencesDatabase()));
    }
    // No damaged case leaves anything in the log, in memory or on disk.
    EXPECT_TRUE(Libraries::theLog.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.preferencesFile(Libraries::kLogFileName)));
}

// A key that fits no database of these tests: each decrypts to one record of noise.
TEST_F(ReadDomains, NoRecordThatCouldBeADomainIsSaidOncePerChangeNamingTheKeysLine) {
    const QString account = home.preferencesFile(AccountSettings::kFileName);
    // The origin the message gives whenever no non-empty key= line is read, whether the file is
    // absent or not.
    const QByteArray builtIn = "the built-in key, as no key= was read from " + account.toUtf8();
    const struct Case {
        const char* name;
        QByteArray accountText;  // empty: no account file
        QByteArray origin;
    } cases[] = {
        {"key in the file", "[mail]\nhost=localhost\n\n[database]\nkey=ZX81ZX81ZX81ZX81 ; mine\n",
         "key= on line 5 of " + account.toUtf8()},
        {"no file", "", builtIn},
        {"no key in the file", "[mail]\nhost=localhost\n", builtIn},
        {"an empty key", "[database]\nkey=\n", builtIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(account);
        if (!c.accountText.isEmpty()) writeFile(account, c.accountText);
        Libraries::lastRead.reset();
        // Encrypted under a key that matches neither the account key nor the built-in one.
        writeDomainDatabase(preferencesDatabase(), kMixedRecords, {.key = "OTHER-KEY-OTHER!"});
        StderrCapture capture(home.home() + "/stderr");
        // Three reads of the file, then three more after a time change: the message must appear
        // exactly twice, once per change and not once per read.
        for (int i = 0; i < 3; ++i) scan.readDomains();
        const QStringList noise = scan.server;
        shiftModificationTime(preferencesDatabase(), 1s);
        for (int i = 0; i < 3; ++i) scan.readDomains();
        // The right key again: nothing more to say.
        writeDomainDatabase(preferencesDatabase(), kMixedRecords,
                            {.key = AccountSettings::databaseKey()});
        shiftModificationTime(preferencesDatabase(), 2s);
        scan.readDomains();
        EXPECT_EQ(scan.server, withPlaceholder(kMixedActive));

        const QByteArray line = "tarq-scanner: " + preferencesDatabase().toUtf8() +
                                " decrypts to no record that could be a domain; the key is most "
                                "likely wrong (" +
                                c.origin + ")\n";
        EXPECT_EQ(capture.finish().toStdString(), (line + line).toStdString());
        // What was read is still what the scan pings.
        EXPECT_GT(noise.size(), 1);
    }
}

TEST_F(ReadDomains, UnreadableDatabaseCountsAsReadUntilItChanges) {
    // A weak key makes the whole file unreadable.
    writeKey(kWeakKey);
    writeDomainDatabase(preferencesDatabase(), kMixedRecords);
    scan.server = {QString(), "stale.example"};
    // The weak key leaves only the placeholder, and the file still counts as read.
    scan.readDomains();
    EXPECT_EQ(scan.server, QStringList{QString()});

    // Removing the key file does not cause a new read, because the time has not changed.
    QFile::remove(home.preferencesFile(AccountSettings::kFileName));
    scan.readDomains();
    EXPECT_EQ(scan.server, QStringList{QString()});

    // The new time makes the next read happen, now under the built-in key, and the domains come
    // back.
    shiftModificationTime(preferencesDatabase(), 1s);
    scan.readDomains();
    EXPECT_EQ(scan.server, withPlaceholder(kMixedActive));
}

TEST_F(ReadDomains, DatabaseThatCannotBeOpenedLeavesOnlyThePlaceholder) {
    // A folder in its place exists and has a time but does not open as a file, even for root.
    ASSERT_TRUE(QDir().mkpath(preferencesDatabase()));
    scan.server = {QString(), "stale.example"};
    scan.readDomains();
    EXPECT_EQ(scan.server, QStringList{QString()});
    ASSERT_TRUE(Libraries::lastRead.has_value());
    // The folder's time is still stored, so later reads skip it until that time changes.
    EXPECT_EQ(Libraries::lastRead->moment(), modificationTime(preferencesDatabase()));
}

}  // namespace
