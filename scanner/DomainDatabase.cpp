// Reading the companion application's domain database.
#include "scanner/DomainDatabase.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/BinaryStream.h"
#include "platform/Blowfish.h"

namespace {

// From this version on the header gives the payload's length; before it the payload runs to
// the end of the file.
constexpr double kLengthFieldVersion = 1.9;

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

// Cuts the decrypted text into records as it arrives, a piece at a time, so the payload never
// has to stand in memory whole. Only NUL bytes at the very end are padding: NULs that end a
// piece are held back until text follows them.
class RecordSplitter {
public:
    void feed(const char* data, qsizetype size) {
        qsizetype content = size;
        while (content > 0 && data[content - 1] == '\0') --content;
        if (content == 0) {
            heldNuls_ += size;
            return;
        }
        if (heldNuls_ > 0) pending_.append(heldNuls_, '\0');
        pending_.append(data, content);
        heldNuls_ = size - content;
        sawText_ = true;

        const char* const begin = pending_.constData();
        const char* const end = begin + pending_.size();
        const char* record = begin;
        for (const char* from = begin + searchFrom_;;) {
            const char* separator = find(from, end, kRecordSeparator);
            if (separator == end) break;
            takeRecord(record, separator);
            record = from = separator + kRecordSeparator.size();
        }
        // A separator may still begin in the last few bytes of what is left.
        const auto left = static_cast<qsizetype>(end - record);
        searchFrom_ = std::max<qsizetype>(0, left - qsizetype(kRecordSeparator.size()) + 1);
        pending_.remove(0, record - begin);
    }

    // No text at all means no records. Otherwise what is left is the last record, even when
    // empty (after a trailing separator): the list shows what the file holds, not a cleaned-up
    // version of it.
    QStringList finish() {
        if (sawText_) takeRecord(pending_.constData(), pending_.constData() + pending_.size());
        return std::move(domains_);
    }

private:
    void takeRecord(const char* record, const char* recordEnd) {
        const char* domainEnd = find(record, recordEnd, kFieldSeparator);
        if (!isInactive(domainEnd, recordEnd)) domains_.append(decode(record, domainEnd));
    }

    QByteArray pending_;
    qsizetype searchFrom_ = 0;
    qsizetype heldNuls_ = 0;
    bool sawText_ = false;
    QStringList domains_;
};

}  // namespace

// Reads the header and decrypts the payload in pieces of a fixed size.
QStringList readDomainDatabase(platform::BinaryStream& stream, const QByteArray& key) {
    const qint64 length = stream.Length();
    const bool lengthGiven = !(versionNumber(stream.ReadPString()) < kLengthFieldVersion);
    // The rest of the header matters to the companion application only. Reads past the end
    // give zero, False or empty text, so a short header needs no checks of its own.
    stream.ReadBoolean();
    stream.ReadBoolean();
    stream.ReadDouble();
    stream.ReadBoolean();
    for (int i = 0; i < 5; ++i) stream.ReadPString();
    stream.ReadBoolean();
    stream.ReadPString();
    for (int i = 0; i < 5; ++i) stream.ReadInt32();
    const int32_t declared = lengthGiven ? stream.ReadInt32() : 0;

    const auto cipher = platform::BlowfishCipher::withKey(key);
    if (!cipher) return {};
    // No more than the file holds, and nothing for a negative length.
    const qint64 left = std::max<qint64>(0, length - stream.Position());
    qint64 remaining = lengthGiven ? std::clamp<qint64>(declared, 0, left) : left;

    constexpr qsizetype kPiece = 64 * 1024;  // a multiple of the cipher's block
    QByteArray buffer(std::min<qint64>(kPiece, remaining), Qt::Uninitialized);
    RecordSplitter splitter;
    while (remaining > 0) {
        const qint64 wanted = std::min<qint64>(kPiece, remaining);
        const qint64 got = stream.Read(buffer.data(), wanted);
        // A trailing partial block is no text.
        const qsizetype whole = cipher->decryptBlocks(buffer.data(), got);
        splitter.feed(buffer.constData(), whole);
        remaining -= got;
        if (got < wanted) break;
    }
    return splitter.finish();
}

QStringList parseDomainDatabase(const QByteArray& fileBytes, const QByteArray& key) {
    platform::BinaryStream stream(fileBytes);
    return readDomainDatabase(stream, key);
}

bool couldBeDomain(const QString& name) {
    // By code point, so characters beyond the first plane count. Invalid UTF-8 decodes to the
    // replacement character, which the toolkit counts as printable.
    const QList<uint> points = name.toUcs4();
    return !points.isEmpty() && std::all_of(points.cbegin(), points.cend(), [](uint c) {
        return QChar::isPrint(char32_t(c)) && c != QChar::ReplacementCharacter;
    });
}
