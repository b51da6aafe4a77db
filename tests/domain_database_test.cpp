#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <filesystem>
#include <ostream>

#include "platform/Blowfish.h"
#include "scanner/AccountSettings.h"
#include "scanner/DomainDatabase.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"
#include "support/DomainDatabaseWriter.h"
#include "support/TestHome.h"

// Layouts name only the fields a test changes; GCC warns about the others despite their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

// Readable failures: texts as text, not as arrays of 2-byte objects.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const QByteArray kDefaultKey = "TQ7K2M9X4R8B3N6P";
// nettle's blowfish_set_key reports this key as weak (found by trying keys of this form).
const QByteArray kWeakKey = "GAWBIWD5PJLWT2YT";

QByteArray keyOfBytes1To56() {
    QByteArray key;
    for (int i = 1; i <= 56; ++i) key.append(static_cast<char>(i));
    return key;
}

// ---------------------------------------------------------------------------------------------
// The cipher

// Ciphertexts made with other implementations. 16-byte keys: `openssl enc -bf-ecb -nopad -K <hex>
// -provider legacy -provider default`. Shorter keys: openssl with the key repeated to 16 bytes,
// which gives the same key schedule because Blowfish cycles the key bytes. The 56-byte key:
// Python's cryptography package (Blowfish, ECB).
struct CipherVector {
    const char* name;
    QByteArray key;
    QByteArray plain;  // before NUL padding
    QByteArray cipherHex;
};

const CipherVector kCipherVectors[] = {
    {"default 16-byte key, padded text", kDefaultKey, "The quick brown fox jumps over the lazy dog",
     "fd6e4aa191470fd78a1a39c0a27fe7e3b0187794dc883ab07623806fc25ea937f9590599c963c487b74d2bbdfcdb"
     "49fe"},
    {"8-byte key", "ABCDEFGH", "12345678", "4454ecc2163d297d"},
    {"1-byte key", "A", "Tarnquil", "c75f1ddd11f358ed"},
    {"56-byte key, NUL inside the text", keyOfBytes1To56(),
     QByteArray("12345678\0\1\2\3\4\5\6\7", 16), "a5a96a2bea73626f753aa9e380541862"},
};

TEST(Blowfish, MatchesIndependentVectorsBothWays) {
    for (const CipherVector& v : kCipherVectors) {
        SCOPED_TRACE(v.name);
        const QByteArray cipher = QByteArray::fromHex(v.cipherHex);
        EXPECT_EQ(platform::Blowfish::Encrypt(v.key, v.plain), std::optional(cipher));
        EXPECT_EQ(platform::Blowfish::Decrypt(v.key, cipher), std::optional(v.plain));
    }
}

TEST(Blowfish, DecryptsWholeBlocksAndDropsTrailingNulsOnly) {
    const QByteArray cipher = QByteArray::fromHex(kCipherVectors[0].cipherHex);
    const QByteArray plain = kCipherVectors[0].plain;
    struct Case {
        const char* name;
        QByteArray input;
        QByteArray expected;
    } cases[] = {
        {"partial last block ignored", cipher + "xyz", plain},
        {"only a partial block", cipher.left(7), ""},
        {"nothing", "", ""},
        {"a block cut off", cipher.left(40), plain.left(40)},
        {"text of NULs only", *platform::Blowfish::Encrypt(kDefaultKey, QByteArray(16, '\0')), ""},
        {"inner NULs kept", *platform::Blowfish::Encrypt(kDefaultKey, QByteArray("a\0\0b\0", 5)),
         QByteArray("a\0\0b", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::Blowfish::Decrypt(kDefaultKey, c.input), std::optional(c.expected));
    }
}

TEST(Blowfish, RefusesUnusableKeys) {
    for (const QByteArray& key : {QByteArray(), QByteArray(57, 'K'), kWeakKey}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(platform::Blowfish::Decrypt(key, QByteArray(16, 'x')), std::nullopt);
        EXPECT_EQ(platform::Blowfish::Encrypt(key, "text"), std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------------
// The file's content

const QList<DomainRecord> kMixedRecords = {
    domainRecord("alpha.example"),
    domainRecord("beta.example", "Inactive"),
    domainRecord("gamma.example", ""),
    domainRecord("delta.example", "Inactive"),
    domainRecord("epsilon.example", "Active"),
};
const QStringList kMixedActive = {"alpha.example", "gamma.example", "epsilon.example"};
const QString kByteOrderMark = QString(QChar(0xFEFF));

TEST(ParseDomainDatabase, ReadsBothFormsByVersion) {
    struct Case {
        QByteArray version;
        bool lengthGiven;
    } cases[] = {
        {"1.9", true},  {"2", true},     {"1.90", true}, {"10", true},    {"1.10", false},
        {"1.8", false}, {"1.89", false}, {"", false},    {"beta", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        DomainDatabaseLayout layout{.version = c.version, .lengthGiven = c.lengthGiven};
        // Bytes after a stated length do not belong to the payload.
        if (c.lengthGiven) layout.trailing = "8 bytes!";
        EXPECT_EQ(parseDomainDatabase(domainDatabaseBytes(kMixedRecords, layout), kDefaultKey),
                  kMixedActive);
    }
}

TEST(ParseDomainDatabase, KeepsDomainsAsStoredAndSkipsOnlyExactInactive) {
    DomainRecord sixteenInactive = domainRecord("sixteen-inactive.example", "Inactive");
    sixteenInactive.append("Active");
    DomainRecord sixteenActive = domainRecord("sixteen-active.example", "Active");
    sixteenActive.append("Inactive");
    DomainRecord fourteenth = domainRecord("fourteenth.example");
    fourteenth[13] = "Inactive";
    DomainRecord fourteenFields = domainRecord("fourteen-fields.example").mid(0, 14);
    fourteenFields[13] = "Inactive";

    struct Case {
        const char* name;
        QList<DomainRecord> records;
        QStringList expected;
    } cases[] = {
        {"inactive skipped", kMixedRecords, kMixedActive},
        {"status compared exactly",
         {domainRecord("a", "inactive"), domainRecord("b", "Inactive "),
          domainRecord("c", " Inactive"), domainRecord("d", "INACTIVE"),
          domainRecord("e", "Inactivex"), domainRecord("f", "Inactive")},
         {"a", "b", "c", "d", "e"}},
        {"status is field 15 only",
         {sixteenInactive, sixteenActive, fourteenth},
         {"sixteen-active.example", "fourteenth.example"}},
        {"short records kept",
         {{"one-field.example"}, {"two-fields.example", "Inactive"}, fourteenFields},
         {"one-field.example", "two-fields.example", "fourteen-fields.example"}},
        {"empty domain kept",
         {domainRecord(""), domainRecord("after.example")},
         {"", "after.example"}},
        {"duplicates kept",
         {domainRecord("same.example"), domainRecord("same.example"),
          domainRecord("same.example", "Inactive"), domainRecord("same.example")},
         {"same.example", "same.example", "same.example"}},
        {"blanks and line ends kept",
         {domainRecord(" lead.example"), domainRecord("trail.example "), domainRecord(" "),
          domainRecord("\ttab.example\r")},
         {" lead.example", "trail.example ", " ", "\ttab.example\r"}},
        {"non-ASCII and byte order marks kept",
         {domainRecord(kByteOrderMark + "first.example"),
          domainRecord(QString::fromUtf8("b\xC3\xBC"
                                         "cher.example")),
          domainRecord(kByteOrderMark + "second.example")},
         {kByteOrderMark + "first.example",
          QString::fromUtf8("b\xC3\xBC"
                            "cher.example"),
          kByteOrderMark + "second.example"}},
        {"separator look-alikes are text",
         {domainRecord("a+=+=b.example"), domainRecord("c\\-.-1z.example")},
         {"a+=+=b.example", "c\\-.-1z.example"}},
        {"no records", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseDomainDatabase(domainDatabaseBytes(c.records), kDefaultKey), c.expected);
    }
}

TEST(ParseDomainDatabase, SplitsThePlainTextPieceByPiece) {
    const QByteArray field = "\\-.-1z\\";
    struct Case {
        const char* name;
        QByteArray text;
        QStringList expected;
    } cases[] = {
        {"empty text", "", {}},
        {"NULs only", QByteArray(5, '\0'), {}},
        {"lone separator", "+=+=+=", {"", ""}},
        {"trailing separator", "a.example+=+=+=", {"a.example", ""}},
        {"empty piece between separators", "a+=+=+=+=+=+=b", {"a", "", "b"}},
        {"separators do not overlap", "+=+=+=+=", {"", "+="}},
        {"field separator right after one", "a" + field + "-.-1z\\b", {"a"}},
        {"inner NUL kept, trailing NULs dropped",
         QByteArray("a\0b\0\0", 5),
         {QString::fromUtf8(QByteArray("a\0b", 3))}},
        {"inactive record alone", "x" + field.repeated(14) + "Inactive", {}},
        {"inactive record with more fields", "x" + field.repeated(14) + "Inactive" + field, {}},
        {"invalid UTF-8 replaced, not refused", "\xC3+=+=+=ok", {QString(QChar(0xFFFD)), "ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QByteArray version : {"1.8", "1.9"}) {
            SCOPED_TRACE(version.toStdString());
            EXPECT_EQ(
                parseDomainDatabase(domainDatabaseBytes(c.text, {.version = version}), kDefaultKey),
                c.expected);
        }
    }
}

TEST(ParseDomainDatabase, UsesTheGivenKeyAndRefusesUnusableOnes) {
    const QByteArray otherKey = "ZX81ZX81ZX81ZX81";
    const QByteArray other = domainDatabaseBytes(kMixedRecords, {.key = otherKey});
    EXPECT_EQ(parseDomainDatabase(other, otherKey), kMixedActive);
    EXPECT_NE(parseDomainDatabase(other, kDefaultKey), kMixedActive);

    // Each file is written with the key a lax reader would end up using, so only a refusal
    // gives the empty list.
    struct Case {
        const char* name;
        QByteArray readKey;
        QByteArray writeKey;
    } cases[] = {
        {"weak", kWeakKey, kWeakKey},
        {"longer than 56 bytes", keyOfBytes1To56() + "X", keyOfBytes1To56()},
        {"empty", "", kDefaultKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = domainDatabaseBytes(kMixedRecords, {.key = c.writeKey});
        EXPECT_EQ(parseDomainDatabase(bytes, c.readKey), QStringList());
    }
}

// Every cut of the file, in both forms: nothing before the first whole payload block, then the
// domains read so far; the last may be cut short or be an inactive record whose status was lost.
TEST(ParseDomainDatabase, TruncatedFilesGiveWhatWasRead) {
    const QByteArray text = joinRecords(kMixedRecords);
    QByteArrayList recordTexts;
    for (const DomainRecord& record : kMixedRecords) recordTexts.append(joinRecords({record}));
    for (const QByteArray version : {"1.8", "1.9"}) {
        SCOPED_TRACE(version.toStdString());
        const QByteArray whole = domainDatabaseBytes(text, {.version = version});
        const qsizetype payloadSize = (text.size() + 7) / 8 * 8;
        const qsizetype payloadStart = whole.size() - payloadSize;
        for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(cut);
            const QStringList domains = parseDomainDatabase(whole.left(cut), kDefaultKey);
            if (cut < payloadStart + 8) {
                EXPECT_TRUE(domains.isEmpty());
                continue;
            }
            ASSERT_FALSE(domains.isEmpty());
            ASSERT_LE(domains.size(), kMixedActive.size() + 1);
            const QStringList complete = domains.mid(0, domains.size() - 1);
            EXPECT_EQ(complete, kMixedActive.mid(0, complete.size()));
            // A cut inside a field separator leaves the rest of the record in the domain.
            const QByteArray last = domains.last().toUtf8();
            const bool lastIsAPrefix =
                std::any_of(recordTexts.begin(), recordTexts.end(),
                            [&](const QByteArray& record) { return record.startsWith(last); });
            EXPECT_TRUE(lastIsAPrefix) << last.toStdString();
        }
        EXPECT_EQ(parseDomainDatabase(whole, kDefaultKey), kMixedActive);
    }
}

TEST(ParseDomainDatabase, DamagedLengthReadsAtMostWhatIsThere) {
    const qsizetype payloadSize = domainDatabaseBytes(kMixedRecords, {.version = "1.8"}).size() -
                                  domainDatabaseBytes(QByteArray(), {.version = "1.8"}).size();
    struct Case {
        const char* name;
        int32_t declared;
        QByteArray trailing;
        QStringList expected;
    } cases[] = {
        {"negative", -8, "", {}},
        {"most negative", INT32_MIN, "", {}},
        {"zero", 0, "", {}},
        {"one block", 8, "", {"alpha.ex"}},
        {"beyond the end", static_cast<int32_t>(payloadSize) + 4096, "", kMixedActive},
        {"largest", INT32_MAX, "", kMixedActive},
        {"into a partial block", static_cast<int32_t>(payloadSize) + 5, "12345", kMixedActive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = domainDatabaseBytes(
            kMixedRecords, {.declaredLength = c.declared, .trailing = c.trailing});
        EXPECT_EQ(parseDomainDatabase(bytes, kDefaultKey), c.expected);
    }
}

// A fixed generator, so a failure repeats.
class Random {
public:
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    uint32_t state_ = 0x9E3779B9;
};

// What splitting the decoded text with QString gives; slow and obvious.
QStringList splitWithQString(const QByteArray& text) {
    QStringList domains;
    if (text.isEmpty()) return domains;
    for (const QString& record : QString::fromUtf8(text).split(QStringLiteral("+=+=+="))) {
        const QStringList fields = record.split(QStringLiteral("\\-.-1z\\"));
        if (fields.size() >= 15 && fields[14] == QStringLiteral("Inactive")) continue;
        domains.append(fields[0]);
    }
    return domains;
}

// Texts built from separators, their fragments and the status word, against the obvious split.
TEST(ParseDomainDatabase, AgreesWithAPlainSplitOnTextsFullOfSeparators) {
    const QByteArray field = "\\-.-1z\\";
    const QByteArray pieces[] = {"+=+=+=",
                                 field,
                                 field,
                                 field,
                                 "Inactive",
                                 "a",
                                 "",
                                 "+=",
                                 "\\-.-1z",
                                 "z\\",
                                 "b\xC3\xA9"
                                 "c",
                                 "\xC3"};
    Random random;
    for (int round = 0; round < 500; ++round) {
        QByteArray text;
        for (uint32_t count = random.next() % 80; count > 0; --count)
            text.append(pieces[random.next() % std::size(pieces)]);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parseDomainDatabase(domainDatabaseBytes(text), kDefaultKey),
                  splitWithQString(text));
    }
}

TEST(ParseDomainDatabase, GarbageNeverCrashes) {
    Random random;
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes(static_cast<qsizetype>(random.next() % 2048), Qt::Uninitialized);
        for (char& byte : bytes) byte = static_cast<char>(random.next());
        // Half the rounds put the garbage behind a sound header, so it is decrypted and split.
        if (round % 2 == 0)
            bytes.prepend(domainDatabaseBytes(
                QByteArray(), {.declaredLength = static_cast<int32_t>(bytes.size())}));
        const QStringList domains = parseDomainDatabase(bytes, kDefaultKey);
        // One domain at most per record separator, plus one.
        EXPECT_LE(domains.size(), bytes.size() / 6 + 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Reading at the start of a scan

QDateTime modificationTime(const QString& path) {
    return QFileInfo(path).lastModified();
}

void shiftModificationTime(const QString& path, std::chrono::milliseconds by) {
    const fs::path file = path.toStdString();
    fs::last_write_time(file, fs::last_write_time(file) + by);
}

class ReadDomains : public ::testing::Test {
protected:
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
        return QStringList{QString()} + domains;
    }

    TestHome home;
    tmrScan scan;
};

TEST_F(ReadDomains, ReadsEachFormAfterThePlaceholderAndRemembersTheTime) {
    for (const QByteArray version : {"1.8", "1.9", "2", "1.10"}) {
        SCOPED_TRACE(version.toStdString());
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
    shiftModificationTime(syncedDatabase(), 5s);
    Libraries::lastRead.reset();
    scan.readDomains();
    EXPECT_EQ(scan.server, withPlaceholder(preferencesList));
    writeMarker();
    scan.readDomains();
    EXPECT_EQ(scan.server, withPlaceholder(syncedList));
}

TEST_F(ReadDomains, UnchangedTimeMeansNoRead) {
    writeDomainDatabase(preferencesDatabase(), kMixedRecords);
    scan.readDomains();
    ASSERT_EQ(scan.server, withPlaceholder(kMixedActive));

    const fs::path file = preferencesDatabase().toStdString();
    const auto time = fs::last_write_time(file);
    writeDomainDatabase(preferencesDatabase(), {domainRecord("new.example")});
    fs::last_write_time(file, time);
    scan.readDomains();
    EXPECT_EQ(scan.server, withPlaceholder(kMixedActive));
}

TEST_F(ReadDomains, AnyTimeChangeMeansARead) {
    for (const auto shift : {1ms, -1ms, std::chrono::milliseconds(2s),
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
        EXPECT_EQ(scan.server, withPlaceholder({"new.example"}));
        EXPECT_EQ(Libraries::lastRead->moment(), modificationTime(preferencesDatabase()));
    }
}

TEST_F(ReadDomains, UsesTheKeyFromTheAccountFile) {
    const QByteArray accountKey = "ZX81ZX81ZX81ZX81";
    writeKey(accountKey);
    writeDomainDatabase(preferencesDatabase(), kMixedRecords, {.key = accountKey});
    scan.readDomains();
    EXPECT_EQ(scan.server, withPlaceholder(kMixedActive));

    writeDomainDatabase(preferencesDatabase(), kMixedRecords, {.key = kDefaultKey});
    shiftModificationTime(preferencesDatabase(), 1s);
    scan.readDomains();
    EXPECT_NE(scan.server, withPlaceholder(kMixedActive));
}

// Damaged databases give what could be read, silently, and count as read.
TEST_F(ReadDomains, DamagedDatabasesGiveWhatWasRead) {
    const QByteArray whole = domainDatabaseBytes(kMixedRecords);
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
    EXPECT_TRUE(Libraries::theLog.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.preferencesFile(Libraries::kLogFileName)));
}

TEST_F(ReadDomains, UnreadableDatabaseCountsAsReadUntilItChanges) {
    // A weak key makes the whole file unreadable.
    writeKey(kWeakKey);
    writeDomainDatabase(preferencesDatabase(), kMixedRecords);
    scan.server = {QString(), "stale.example"};
    scan.readDomains();
    EXPECT_EQ(scan.server, QStringList{QString()});

    QFile::remove(home.preferencesFile(AccountSettings::kFileName));
    scan.readDomains();
    EXPECT_EQ(scan.server, QStringList{QString()});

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
    EXPECT_EQ(Libraries::lastRead->moment(), modificationTime(preferencesDatabase()));
}

}  // namespace
