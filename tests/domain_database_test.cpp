/*
 * Checks that parseDomainDatabase turns an encrypted domain database back into its list of active
 * domains, and that couldBeDomain tells readable names from decryption noise. Each test builds
 * file bytes with domainDatabaseBytes from sample records or raw text and a layout (version,
 * stated or declared length, trailing bytes, key), then parses them with a key and compares the
 * list. The expected lists pin down the format: records split on "+=+=+=" and fields on "\-.-1z\",
 * the first field is the domain, and a record is dropped only when its fifteenth field is exactly
 * "Inactive". Two tests use a fixed xorshift generator, one against a plain QString split and one
 * on random bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "scanner/DomainDatabase.h"
#include "support/DomainDatabaseSamples.h"
#include "support/DomainDatabaseWriter.h"

// Layouts name only the fields a test changes; GCC warns about the others despite their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// U+FEFF, which parsing keeps inside a domain but couldBeDomain refuses.
const QString kByteOrderMark = QString(QChar(0xFEFF));

// The cases put the switch at version 1.9, compared as a number: "1.90", "2" and "10" state a
// length, while "1.10" (1.1 as a number), "1.89", an empty version and a non-numeric one use the
// form without it.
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
    // Sixteen fields with "Inactive" in the fifteenth are skipped even though a field follows;
    // "Inactive" in the sixteenth or fourteenth field does not count.
    DomainRecord sixteenInactive = domainRecord("sixteen-inactive.example", "Inactive");
    sixteenInactive.append("Active");
    DomainRecord sixteenActive = domainRecord("sixteen-active.example", "Active");
    sixteenActive.append("Inactive");
    DomainRecord fourteenth = domainRecord("fourteenth.example");
    fourteenth[13] = "Inactive";
    // mid(0, 14) keeps only fourteen fields, so there is no status field and a last field of
    // "Inactive" must not drop the record.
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

// Splitting runs left to right without overlap, so "+=+=+=+=" takes the first six bytes as a
// separator and leaves "+=" as a second domain; empty text or NULs alone give no domains, while a
// lone separator gives two empty ones.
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
        // The form without a stated length and the form with one must split the same text the same
        // way.
        for (const QByteArray version : {"1.8", "1.9"}) {
            SCOPED_TRACE(version.toStdString());
            EXPECT_EQ(
                parseDomainDatabase(domainDatabaseBytes(c.text, {.version = version}), kDefaultKey),
                c.expected);
        }
    }
}

TEST(ParseDomainDatabase, UsesTheGivenKeyAndRefusesUnusableOnes) {
    // A sixteen-byte key other than the default: reading with it gives the usual list, reading
    // with the default gives something else.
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

// Printable names count as domains, spaces, URLs and characters beyond the first plane included;
// empty text, tabs, carriage returns, text decoded from invalid UTF-8, a byte order mark and
// private-use characters do not.
TEST(CouldBeDomain, AnyPrintableTextIsAndNoiseIsNot) {
    const struct Case {
        QString name;
        bool domain;
    } cases[] = {
        {"example.com", true},
        {"münchen.example", true},
        {QString::fromUtf8("\xF0\x9F\x8D\x95.example"), true},  // beyond the first plane
        {"my site.example", true},
        {"http://example.com/path?q=1", true},
        {"-", true},
        {"", false},
        {"exa\tmple.com", false},
        {"example.com\r", false},
        {QString::fromUtf8("exa\xFF\xFEmple"), false},  // no UTF-8
        {kByteOrderMark + "example.com", false},
        {QString(QChar(0xE000)) + "x", false},  // private use
    };
    for (const Case& c : cases) EXPECT_EQ(couldBeDomain(c.name), c.domain) << c.name.toStdString();

    // What a wrong key makes of a database is never taken for a domain.
    const QByteArray bytes = domainDatabaseBytes(kMixedRecords);
    for (int i = 0; i < 100; ++i) {
        // Keys run from "KKKKKKKKKKKKKKK0" to "KKKKKKKKKKKKKK99", sixteen bytes each.
        const QByteArray wrongKey = QByteArray::number(i).rightJustified(16, 'K');
        const QStringList noise = parseDomainDatabase(bytes, wrongKey);
        // Without this check, none_of would pass on an empty list and prove nothing.
        ASSERT_FALSE(noise.isEmpty()) << wrongKey.constData();
        EXPECT_TRUE(std::none_of(noise.cbegin(), noise.cend(), couldBeDomain))
            << wrongKey.constData();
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
        // The payload is the text padded up to whole eight-byte blocks and sits at the end of the
        // file; a 61-byte text takes 64 bytes.
        const qsizetype payloadSize = (text.size() + 7) / 8 * 8;
        const qsizetype payloadStart = whole.size() - payloadSize;
        for (qsizetype cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(cut);
            const QStringList domains = parseDomainDatabase(whole.left(cut), kDefaultKey);
            // Fewer than eight payload bytes make no whole block, so nothing can be read yet.
            if (cut < payloadStart + 8) {
                EXPECT_TRUE(domains.isEmpty());
                continue;
            }
            ASSERT_FALSE(domains.isEmpty());
            // Every complete active domain, plus at most one record cut short.
            ASSERT_LE(domains.size(), kMixedActive.size() + 1);
            // All but the last domain must match the start of the full list, in order.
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
    // Subtracting a file with empty text from one with the records, both in the 1.8 form, cancels
    // the header and leaves the payload size.
    const qsizetype payloadSize = domainDatabaseBytes(kMixedRecords, {.version = "1.8"}).size() -
                                  domainDatabaseBytes(QByteArray(), {.version = "1.8"}).size();
    // Negative and zero lengths read nothing and eight reads one block ("alpha.ex"); any length
    // past the end, up to INT32_MAX, reads only the bytes present; five trailing bytes that do not
    // fill a block add nothing.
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
    // Xorshift with shifts 13, 17 and 5; the state must start nonzero, since zero would stay zero
    // forever.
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
    // QString::split on an empty string yields one empty piece, which the parser does not report,
    // so empty text returns early.
    if (text.isEmpty()) return domains;
    // Decoding the whole text before splitting turns bad UTF-8 into U+FFFD, as the parser does;
    // the separators are ASCII, so decoding leaves them intact.
    for (const QString& record : QString::fromUtf8(text).split(QStringLiteral("+=+=+="))) {
        const QStringList fields = record.split(QStringLiteral("\\-.-1z\\"));
        // fields[14] is the fifteenth field; a record with fewer fields is always kept.
        if (fields.size() >= 15 && fields[14] == QStringLiteral("Inactive")) continue;
        domains.append(fields[0]);
    }
    return domains;
}

// Texts built from separators, their fragments and the status word, against the obvious split.
TEST(ParseDomainDatabase, AgreesWithAPlainSplitOnTextsFullOfSeparators) {
    const QByteArray field = "\\-.-1z\\";
    // The field separator is listed three times so it turns up more often than the other pieces;
    // "+=", "\-.-1z" and "z\" are separator fragments, and the lone "\xC3" is an unfinished UTF-8
    // sequence.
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
        // Zero to 79 pieces per text, so empty texts are covered too.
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
        // Zero to 2047 bytes of garbage per round.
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

}  // namespace
