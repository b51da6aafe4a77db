// libFuzzer target for the domain database reader. The first byte picks what the rest is:
//   0: a whole database file, read with the default key;
//   1: the plain text of a payload, which is encrypted under a sound header, so the record
//      splitting sees the fuzzer's bytes, and the result is checked against a plain split;
//   2: a key (one length byte and its bytes) followed by a whole database file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "platform/BinaryStream.h"
#include "platform/Blowfish.h"
#include "scanner/DomainDatabase.h"

namespace {

const QByteArray kKey = QByteArrayLiteral("TQ7K2M9X4R8B3N6P");

QByteArray fileForPayload(const QByteArray& payload) {
    platform::BinaryStream stream;
    stream.WritePString("2");
    stream.WriteBoolean(false);
    stream.WriteBoolean(false);
    stream.WriteDouble(0);
    stream.WriteBoolean(false);
    for (int i = 0; i < 5; ++i) stream.WritePString({});
    stream.WriteBoolean(false);
    stream.WritePString({});
    for (int i = 0; i < 5; ++i) stream.WriteInt32(0);
    stream.WriteInt32(static_cast<int32_t>(payload.size()));
    return stream.bytes() + payload;
}

// The text split the slow, obvious way.
QStringList plainSplit(QByteArray text) {
    while (!text.isEmpty() && text.endsWith('\0')) text.chop(1);
    QStringList domains;
    if (text.isEmpty()) return domains;
    QString decoded = QString::fromUtf8(text);
    // fromUtf8 drops a leading byte order mark, which the reader keeps.
    if (text.startsWith("\xEF\xBB\xBF")) decoded.prepend(QChar(0xFEFF));
    for (const QString& record : decoded.split(QStringLiteral("+=+=+="))) {
        const QStringList fields = record.split(QStringLiteral("\\-.-1z\\"));
        if (fields.size() >= 15 && fields[14] == QStringLiteral("Inactive")) continue;
        domains.append(fields[0]);
    }
    return domains;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1,
                          static_cast<qsizetype>(size - 1));
    switch (data[0] % 3) {
        case 0:
            parseDomainDatabase(rest, kKey);
            break;
        case 1: {
            const QByteArray payload = *platform::Blowfish::Encrypt(kKey, rest);
            if (parseDomainDatabase(fileForPayload(payload), kKey) != plainSplit(rest))
                std::abort();
            break;
        }
        default: {
            const qsizetype keyLength = rest.isEmpty() ? 0 : static_cast<uint8_t>(rest[0]) % 64;
            const QByteArray key = rest.mid(1, keyLength);
            parseDomainDatabase(rest.mid(1 + keyLength), key);
            break;
        }
    }
    return 0;
}
