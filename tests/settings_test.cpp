/*
 * Checks the settings round trip: readPrefs loads the globals brought in from Libraries out of the
 * file named kSettingsFileName under a TestHome, and writePrefs stores them back. Each test makes
 * its own TestHome before touching the file. StoredSettings builds the byte form on its own, so
 * the reader and the writer are each checked against it rather than only against each other. The
 * offsets read further down put the interval in bytes 1 to 8 and the modifier text from offset 10.
 * The synced-folder marker, unreadable files, a failed replacement and the timer period taken from
 * the interval are covered as well.
 */
#include <gtest/gtest.h>

#include "platform/BinaryStream.h"
#include "platform/FolderItem.h"
#include "scanner/Libraries.h"
#include "support/ScannerHarness.h"
#include "support/TestHome.h"

using namespace Libraries;

namespace {
const QByteArray kFirstRunBytes = QByteArray::fromHex(
    "0141224f80000000000"
    "74d696e75746573010000000000");
}

// With no settings file at all, readPrefs must fill in the defaults rather than keep the initial
// values; the empty-file case further down shows that the two differ.
TEST(Settings, FirstRunTakesTheDefaultsAndWritesThemInTheByteForm) {
    TestHome home;
    readPrefs();
    EXPECT_EQ(scanInterval, 600000);
    EXPECT_EQ(scanIntervalModifier, "Minutes");
    EXPECT_TRUE(playSounds);
    EXPECT_TRUE(askOnQuit);
    EXPECT_FALSE(sendEmail);
    EXPECT_FALSE(sendSMS);
    EXPECT_TRUE(email.isEmpty() && smsEmail.isEmpty() && carrier.isEmpty());

    writePrefs();
    // Comparing hex forms makes a failing run print both byte strings legibly instead of raw
    // bytes.
    EXPECT_EQ(readFile(home.preferencesFile(kSettingsFileName)).toHex(), kFirstRunBytes.toHex());
}

TEST(Settings, AFileWrittenByAnotherProgramIsReadBackExactly) {
    TestHome home;
    StoredSettings stored;
    stored.askOnQuit = false;
    // 90061.25 has a fractional part, so any trip through an integer on the way in or out would
    // show here.
    stored.scanInterval = 90061.25;
    stored.scanIntervalModifier = "Seconds";
    stored.playSounds = false;
    stored.sendEmail = true;
    // 255 bytes is the longest text the form keeps, as the cutting test below shows, so this sits
    // exactly at the limit.
    stored.email = QByteArray(255, 'e');
    stored.sendSMS = true;
    stored.carrier = "Verizon";
    stored.smsEmail = "5551234567@vtext.com";
    writeFile(home.preferencesFile(kSettingsFileName), stored.bytes());

    readPrefs();
    EXPECT_FALSE(askOnQuit);
    EXPECT_EQ(scanInterval, 90061.25);
    EXPECT_EQ(scanIntervalModifier, "Seconds");
    EXPECT_FALSE(playSounds);
    EXPECT_TRUE(sendEmail);
    EXPECT_EQ(email, QString(255, 'e'));
    EXPECT_TRUE(sendSMS);
    EXPECT_EQ(carrier, "Verizon");
    EXPECT_EQ(smsEmail, "5551234567@vtext.com");

    // And written back byte for byte.
    writePrefs();
    // Rewriting must reproduce every byte, including the 255-byte e-mail at its limit.
    EXPECT_EQ(readFile(home.preferencesFile(kSettingsFileName)), stored.bytes());
}

// 127 copies of é at two UTF-8 bytes each come to 254 bytes, and "x" makes 255. The extra é brings
// it to 257, and cutting at 255 would split that character, so writePrefs drops it whole. Carrier
// and smsEmail still read back afterwards, which shows that the length written matches the bytes
// written.
TEST(Settings, ATextOver255BytesIsCutOnACharacterBoundaryAndLaterFieldsStayReadable) {
    TestHome home;
    readPrefs();
    email = QString(127, QChar(0x00e9)) + "x";  // 254 bytes of two-byte characters, then one more
    email += QChar(0x00e9);                     // 257 bytes: the last character must go whole
    carrier = "T-Mobile";
    smsEmail = "5550001111@tmomail.net";
    writePrefs();

    email.clear();
    carrier.clear();
    smsEmail.clear();
    readPrefs();
    EXPECT_EQ(email, QString(127, QChar(0x00e9)) + "x");
    EXPECT_EQ(carrier, "T-Mobile");
    EXPECT_EQ(smsEmail, "5550001111@tmomail.net");
}

TEST(Settings, FieldsPastTheEndOfAShortFileReadAsEmpty) {
    TestHome home;
    StoredSettings stored;
    stored.askOnQuit = true;
    stored.email = "me@example.com";
    const QByteArray whole = stored.bytes();
    // Cut inside the e-mail text: the rest reads as zero, False or empty.
    writeFile(home.preferencesFile(kSettingsFileName), whole.left(whole.indexOf("me@") + 2));
    // whole.indexOf("me@") + 2 keeps exactly "me" of the e-mail. The interval lies before the cut,
    // so it is the 600000 that StoredSettings wrote, while everything after the cut falls back to
    // empty or false.
    readPrefs();
    EXPECT_TRUE(askOnQuit);
    EXPECT_EQ(scanInterval, 600000);
    EXPECT_EQ(email, "me");
    EXPECT_FALSE(sendSMS);
    EXPECT_TRUE(carrier.isEmpty() && smsEmail.isEmpty());

    // An empty but present file is not a first run. No defaults are applied and the interval reads
    // as 0, unlike the 600000 when the file is missing.
    writeFile(home.preferencesFile(kSettingsFileName), QByteArray());
    readPrefs();
    EXPECT_FALSE(askOnQuit);
    EXPECT_EQ(scanInterval, 0);
}

// In each case a folder stands where the settings file should be, so reading fails. readPrefs must
// then leave the globals untouched, which is why scanInterval is preset to 0. writePrefs must move
// the folder aside to ".unreadable", or to ".unreadable.1" when that name is taken, before writing
// a fresh file.
TEST(Settings, AFileThatCannotBeReadIsKeptAsideNotOverwritten) {
    const struct Case {
        const char* name;
        bool asideNameTaken;
    } cases[] = {{"kept under its own name", false}, {"that name taken: numbered", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        const QString settings = home.preferencesFile(kSettingsFileName);
        const QString aside = settings + ".unreadable";
        // Whoever runs the test, a folder under the file's name cannot be read as the file.
        writeFile(settings + "/what the user had", "old");
        if (c.asideNameTaken) writeFile(aside, "kept before");
        scanInterval = 0;
        readPrefs();
        EXPECT_EQ(scanInterval, 0);  // the initial values, not a first run's
        EXPECT_FALSE(askOnQuit);

        scanInterval = 30000;
        writePrefs();
        const QString kept = c.asideNameTaken ? aside + ".1" : aside;
        EXPECT_EQ(readFile(kept + "/what the user had"), "old");
        if (c.asideNameTaken) {
            EXPECT_EQ(readFile(aside), "kept before");
        }
        // Bytes 1 to 8 of the fresh file must hold the interval set just before writePrefs,
        // proving that a new file replaced the folder.
        EXPECT_EQ(readFile(settings).mid(1, 8), QByteArray::fromHex("40dd4c0000000000"));
    }
}

// With the marker file present, both reading and writing use the copy in home.synced(). The local
// file keeps the "Hours" bytes it started with, and offset 10 of the synced file is where the
// modifier text begins.
TEST(Settings, TheMarkerFileMovesTheSettingsToTheSyncedFolder) {
    TestHome home;
    StoredSettings local;
    local.scanIntervalModifier = "Hours";
    writeFile(home.preferencesFile(kSettingsFileName), local.bytes());
    writeFile(home.preferencesFile(kMarkerFileName), {});
    StoredSettings synced;
    synced.scanIntervalModifier = "Seconds";
    writeFile(home.synced() + "/" + kSettingsFileName, synced.bytes());

    readPrefs();
    EXPECT_EQ(scanIntervalModifier, "Seconds");
    scanIntervalModifier = "Minutes";
    writePrefs();
    EXPECT_EQ(readFile(home.synced() + "/" + kSettingsFileName).mid(10, 7), "Minutes");
    EXPECT_EQ(readFile(home.preferencesFile(kSettingsFileName)), local.bytes());
}

// ReplaceWithBytes must report failure and leave the existing file's contents alone when it cannot
// create its temporary file.
TEST(Settings, AFailedReplacementLeavesTheOldFileWhole) {
    TestHome home;
    // A name so long that no temporary file can be made beside it.
    const platform::FolderItem file =
        platform::FolderItem(home.preferences().toStdString()).Child(QString(250, 'n'));
    writeFile(QString::fromStdString(file.path().string()), "old settings");
    EXPECT_FALSE(file.ReplaceWithBytes("new"));
    EXPECT_EQ(readFile(QString::fromStdString(file.path().string())), "old settings");
}

// Periods round to the nearest millisecond, so 1500.4 gives 1500 and 1500.6 gives 1501. Negative
// and NaN intervals fall back to 30000, and 1e12 is clamped to the int maximum 2147483647 rather
// than overflowing.
TEST(Settings, TheTimerPeriodComesFromTheInterval) {
    struct Case {
        double interval;
        int period;
    } cases[] = {{600000, 600000},
                 {1500.4, 1500},
                 {1500.6, 1501},
                 {-5, 30000},
                 {std::numeric_limits<double>::quiet_NaN(), 30000},
                 {1e12, 2147483647}};
    for (const Case& c : cases) EXPECT_EQ(periodFromInterval(c.interval), c.period) << c.interval;
}
