#include "DomainDatabaseWriter.h"

#include <nettle/blowfish.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <bit>
#include <stdexcept>

namespace {

// Written out here rather than taken from the reader, so a wrong separator there shows.
const QByteArray kFieldSeparator = QByteArrayLiteral("\x5C\x2D\x2E\x2D\x31\x7A\x5C");
const QByteArray kRecordSeparator = QByteArrayLiteral("+=+=+=");

void appendBigEndian(QByteArray& out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void appendText(QByteArray& out, const QByteArray& text) {
    if (text.size() > 255) throw std::invalid_argument("header text longer than 255 bytes");
    out.append(static_cast<char>(text.size()));
    out.append(text);
}

// Blowfish-ECB with NUL padding, on nettle directly. nettle finishes the key schedule before it
// reports a weak key, so a weak key still encrypts: the reader has to refuse it, not us.
QByteArray encrypt(const QByteArray& key, QByteArray text) {
    if (key.isEmpty() || key.size() > BLOWFISH_MAX_KEY_SIZE)
        throw std::invalid_argument("the writer needs a key of 1 to 56 bytes");
    blowfish_ctx context;
    blowfish_set_key(&context, key.size(), reinterpret_cast<const uint8_t*>(key.constData()));
    while (text.size() % BLOWFISH_BLOCK_SIZE != 0) text.append('\0');
    auto* bytes = reinterpret_cast<uint8_t*>(text.data());
    for (qsizetype at = 0; at < text.size(); at += BLOWFISH_BLOCK_SIZE)
        blowfish_encrypt(&context, BLOWFISH_BLOCK_SIZE, bytes + at, bytes + at);
    return text;
}

// Header fields 2 to 17. The values vary, and the texts run from empty to the longest a length
// byte allows, so a reader that skips them wrongly lands off the payload.
void appendHeaderBody(QByteArray& out) {
    out.append('\1');                                         // Boolean
    out.append('\0');                                         // Boolean
    appendBigEndian(out, std::bit_cast<uint64_t>(-2.75), 8);  // Double
    out.append('\7');                                         // Boolean, True when not 0
    appendText(out, "Tarnquill Library");
    appendText(out, "");
    appendText(out, QByteArray(255, 'x'));
    appendText(out, "caf\xC3\xA9");
    appendText(out, QByteArray(128, '\xFF'));
    out.append('\0');  // Boolean
    appendText(out, "+=+=+=");
    for (const int32_t value : {1, -1, 0x7FFFFFFF, 0, -2147483647 - 1})
        appendBigEndian(out, static_cast<uint32_t>(value), 4);
}

}  // namespace

DomainRecord domainRecord(const QString& domain, const QString& status) {
    DomainRecord fields{domain};
    for (int number = 2; number <= 14; ++number)
        fields.append(QStringLiteral("field %1").arg(number));
    fields.append(status);
    return fields;
}

QByteArray joinRecords(const QList<DomainRecord>& records) {
    QByteArray text;
    for (qsizetype r = 0; r < records.size(); ++r) {
        if (r > 0) text.append(kRecordSeparator);
        for (qsizetype f = 0; f < records[r].size(); ++f) {
            if (f > 0) text.append(kFieldSeparator);
            text.append(records[r][f].toUtf8());
        }
    }
    return text;
}

QByteArray domainDatabaseBytes(const QByteArray& text, const DomainDatabaseLayout& layout) {
    const QByteArray payload = encrypt(layout.key, text);
    QByteArray file;
    appendText(file, layout.version);
    appendHeaderBody(file);
    // QByteArray::toDouble is a different parser from the reader's: a disagreement shows.
    const bool lengthGiven = layout.lengthGiven.value_or(layout.version.toDouble() >= 1.9);
    if (lengthGiven) {
        const int32_t length = layout.declaredLength.value_or(static_cast<int32_t>(payload.size()));
        appendBigEndian(file, static_cast<uint32_t>(length), 4);
    }
    file.append(payload);
    file.append(layout.trailing);
    return file;
}

QByteArray domainDatabaseBytes(const QList<DomainRecord>& records,
                               const DomainDatabaseLayout& layout) {
    return domainDatabaseBytes(joinRecords(records), layout);
}

void writeDomainDatabase(const QString& path, const QList<DomainRecord>& records,
                         const DomainDatabaseLayout& layout) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(domainDatabaseBytes(records, layout)) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}
