/*
 * Wraps nettle's Blowfish as an in-place ECB cipher over whole 8-byte blocks, and builds the
 * Blowfish Encrypt and Decrypt helpers on it. withKey checks the key and fills the context once;
 * decryptBlocks and encryptBlocks then reuse that context and round each size down to whole
 * blocks. Encrypt pads with NUL bytes so every byte is covered, and Decrypt cuts off both the
 * undecrypted tail and the trailing NULs.
 */
#include "platform/Blowfish.h"

namespace platform {

std::optional<BlowfishCipher> BlowfishCipher::withKey(const QByteArray& key) {
    // Empty keys and keys over BLOWFISH_MAX_KEY_SIZE are refused before nettle sees them.
    if (key.isEmpty() || key.size() > BLOWFISH_MAX_KEY_SIZE) return std::nullopt;
    BlowfishCipher cipher;
    // nettle answers 0 for a weak key.
    if (blowfish_set_key(&cipher.context_, static_cast<size_t>(key.size()),
                         reinterpret_cast<const uint8_t*>(key.constData())) == 0)
        return std::nullopt;
    return cipher;
}

// nettle treats every 8-byte block on its own, which is ECB; one call covers all of them, and
// it allows the output to be the input.
qsizetype BlowfishCipher::decryptBlocks(char* data, qsizetype size) const {
    // Rounds down to whole blocks: a size of 20 gives 16, and bytes 16 to 19 stay as they were.
    const qsizetype whole = size - size % BLOWFISH_BLOCK_SIZE;
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    if (whole > 0) blowfish_decrypt(&context_, static_cast<size_t>(whole), bytes, bytes);
    return whole;
}

qsizetype BlowfishCipher::encryptBlocks(char* data, qsizetype size) const {
    const qsizetype whole = size - size % BLOWFISH_BLOCK_SIZE;
    auto* bytes = reinterpret_cast<uint8_t*>(data);
    if (whole > 0) blowfish_encrypt(&context_, static_cast<size_t>(whole), bytes, bytes);
    return whole;
}

namespace Blowfish {

std::optional<QByteArray> Decrypt(const QByteArray& key, const QByteArray& data) {
    const auto cipher = BlowfishCipher::withKey(key);
    if (!cipher) return std::nullopt;
    QByteArray plain = data;
    // The returned count marks where decrypted bytes end, so the truncate below also drops any
    // partial tail.
    qsizetype end = cipher->decryptBlocks(plain.data(), plain.size());
    while (end > 0 && plain.at(end - 1) == '\0') --end;
    // For example, a 16-byte block holding "hello" and 11 NULs comes back as the 5 bytes "hello".
    plain.truncate(end);
    return plain;
}

std::optional<QByteArray> Encrypt(const QByteArray& key, const QByteArray& data) {
    const auto cipher = BlowfishCipher::withKey(key);
    if (!cipher) return std::nullopt;
    QByteArray block = data;
    const qsizetype tail = data.size() % BLOWFISH_BLOCK_SIZE;
    // For example, 13 bytes leave a tail of 5, so 3 NULs are appended to make 16; an empty input
    // stays empty.
    if (tail != 0) block.append(BLOWFISH_BLOCK_SIZE - tail, '\0');
    cipher->encryptBlocks(block.data(), block.size());
    return block;
}

}  // namespace Blowfish

}  // namespace platform
