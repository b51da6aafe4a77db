// Reading the companion application's domain database.
#include "scanner/DomainDatabase.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/BinaryStream.h"
#include "platform/Blowfish.h"
#include "platform/Date.h"
#include "scanner/AccountSettings.h"
#include "scanner/Libraries.h"
#include "scanner/tmrScan.h"

namespace {

// From this version on the header gives the payload's length; before it the payload runs to
// the end of the file.
constexpr double kLengthFieldVersion = 1.9;

// Seven texts of up to 255 bytes behind their length bytes, four Booleans, a Double, six Int32.
constexpr qsizetype kLongestHeader = 7 * 256 + 4 + 8 + 6 * 4;

constexpr std::string_view kRecordSeparator = "+=+=+=";
constexpr std::string_view kFieldSeparator = "\\-.-1z\\";
constexpr std::string_view kInactive = "Inactive";
constexpr int kStatusField = 15;

// The version text as a plain decimal parse reads it: the leading number counts ("1.10" is
// 1.1), and text that does not start with a number is 0.
double versionNumber(const QByteArray& text) {
    const char* begin = text.constData();
    const char* const end = begin + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
    if (begin != end && *begin == '+') ++begin;
    // from_chars also reads "inf" and "nan"; a decimal starts with a digit or a point.
    const char* first = begin != end && *begin == '-' ? begin + 1 : begin;
    if (first == end || !((*first >= '0' && *first <= '9') || *first == '.')) return 0;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() ? value : 0;
}

// Where needle starts in [from, end), or end. memchr finds the candidates, which keeps the
// scan of a large payload close to memory speed.
const char* find(const char* from, const char* end, std::string_view needle) {
    const auto width = static_cast<qsizetype>(needle.size());
    while (end - from >= width) {
        const auto* hit =
            static_cast<const char*>(std::memchr(from, needle.front(), end - from - width + 1));
        if (hit == nullptr) return end;
        if (std::memcmp(hit + 1, needle.data() + 1, width - 1) == 0) return hit;
        from = hit + 1;
    }
    return end;
}

QString decode(const char* begin, const char* end) {
    QString text = QString::fromUtf8(begin, end - begin);
    // fromUtf8 drops a leading byte order mark; the domain stays as stored.
    if (end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) text.prepend(QChar(0xFEFF));
    return text;
}

// Field 15 is the status; a record with fewer fields has none and counts as active.
bool isInactive(const char* field, const char* end) {
    for (int number = 2; number <= kStatusField; ++number) {
        if (field == end) return false;
        field += kFieldSeparator.size();
        if (number < kStatusField) field = find(field, end, kFieldSeparator);
    }
    const std::string_view status(field, static_cast<size_t>(end - field));
    if (!status.starts_with(kInactive)) return false;
    const std::string_view rest = status.substr(kInactive.size());
    return rest.empty() || rest.starts_with(kFieldSeparator);
}

QStringList splitRecords(const QByteArray& text) {
    QStringList domains;
    // No characters, no records. Otherwise every piece between separators is a record, empty
    // ones included: an empty piece, such as the one after a trailing separator, gives an empty
    // domain, so the list shows what the file holds rather than a cleaned-up version of it.
    if (text.isEmpty()) return domains;
    const char* record = text.constData();
    const char* const end = record + text.size();
    for (;;) {
        const char* recordEnd = find(record, end, kRecordSeparator);
        const char* domainEnd = find(record, recordEnd, kFieldSeparator);
        if (!isInactive(domainEnd, recordEnd)) domains.append(decode(record, domainEnd));
        if (recordEnd == end) break;
        record = recordEnd + kRecordSeparator.size();
    }
    return domains;
}

}  // namespace

QStringList parseDomainDatabase(const QByteArray& fileBytes, const QByteArray& key) {
    // The stream reads past the end as zero, False or empty text, so a short header needs no
    // checks of its own. It gets a copy of the longest possible header only: reading from a
    // shared array detaches it, which would copy the whole file.
    platform::BinaryStream stream(fileBytes.left(kLongestHeader));
    const bool lengthGiven = !(versionNumber(stream.ReadPString()) < kLengthFieldVersion);
    // The rest of the header matters to the companion application only.
    stream.ReadBoolean();
    stream.ReadBoolean();
    stream.ReadDouble();
    stream.ReadBoolean();
    for (int i = 0; i < 5; ++i) stream.ReadPString();
    stream.ReadBoolean();
    stream.ReadPString();
    for (int i = 0; i < 5; ++i) stream.ReadInt32();

    const int32_t declared = lengthGiven ? stream.ReadInt32() : 0;
    // As the stream's Read would take it: no more than is left, nothing for a negative length,
    // so a damaged length never asks for memory the file does not hold. The payload is a view
    // of the file rather than Read's copy, which would cost as much as the split.
    const qsizetype start = stream.Position();
    const qsizetype left = fileBytes.size() - start;
    const qsizetype count = lengthGiven ? std::clamp<qsizetype>(declared, 0, left) : left;
    const QByteArray payload = QByteArray::fromRawData(fileBytes.constData() + start, count);
    const auto text = platform::Blowfish::Decrypt(key, payload);
    if (!text) return {};
    return splitRecords(*text);
}

void tmrScan::readDomains() {
    using namespace Libraries;
    // Cheap while nothing changes: two existence tests, one modification time, one comparison.
    const platform::FolderItem database = dataFile(kDatabaseFileName);
    if (!database.Exists()) return;
    if (!lastRead) lastRead = platform::Date().addDays(-1);
    const platform::Date modified = database.ModificationDate();
    // No time means the file went away since the existence test: as if it were not there.
    if (!modified.moment().isValid()) return;
    if (modified == *lastRead) return;

    server.resize(1);
    // Set before reading, so a database that cannot be read is not tried again until it changes.
    lastRead = modified;
    const auto stream = database.OpenAsBinaryFile();
    if (!stream) return;
    server.append(parseDomainDatabase(stream->bytes(), AccountSettings::databaseKey()));
}
