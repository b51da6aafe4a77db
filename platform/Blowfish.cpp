#include "platform/Blowfish.h"

#include <nettle/blowfish.h>

namespace platform::Blowfish {

namespace {

const uint8_t* bytesOf(const QByteArray& data) {
    return reinterpret_cast<const uint8_t*>(data.constData());
}

// The key schedule; none for a key nettle cannot use or reports as weak. The context holds no
// resources of its own, so a plain value is enough.
std::optional<blowfish_ctx> schedule(const QByteArray& key) {
    if (key.isEmpty() || key.size() > BLOWFISH_MAX_KEY_SIZE) return std::nullopt;
    blowfish_ctx context;
    if (blowfish_set_key(&context, static_cast<size_t>(key.size()), bytesOf(key)) == 0)
        return std::nullopt;
    return context;
}

}  // namespace

std::optional<QByteArray> Decrypt(const QByteArray& key, const QByteArray& data) {
    const auto context = schedule(key);
    if (!context) return std::nullopt;
    const qsizetype whole = data.size() - data.size() % BLOWFISH_BLOCK_SIZE;
    QByteArray plain(whole, Qt::Uninitialized);
    // nettle treats every 8-byte block on its own, which is ECB; one call covers all of them.
    if (whole > 0)
        blowfish_decrypt(&*context, static_cast<size_t>(whole),
                         reinterpret_cast<uint8_t*>(plain.data()), bytesOf(data));
    qsizetype end = whole;
    while (end > 0 && plain.at(end - 1) == '\0') --end;
    plain.truncate(end);
    return plain;
}

std::optional<QByteArray> Encrypt(const QByteArray& key, const QByteArray& data) {
    const auto context = schedule(key);
    if (!context) return std::nullopt;
    QByteArray block = data;
    const qsizetype tail = data.size() % BLOWFISH_BLOCK_SIZE;
    if (tail != 0) block.append(BLOWFISH_BLOCK_SIZE - tail, '\0');
    if (!block.isEmpty()) {
        // nettle allows the output to be the input.
        uint8_t* bytes = reinterpret_cast<uint8_t*>(block.data());
        blowfish_encrypt(&*context, static_cast<size_t>(block.size()), bytes, bytes);
    }
    return block;
}

}  // namespace platform::Blowfish
