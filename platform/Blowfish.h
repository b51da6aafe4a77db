#pragma once

#include <nettle/blowfish.h>

#include <QByteArray>
#include <optional>

namespace platform {

// Blowfish in ECB mode; the key is the given bytes.
class BlowfishCipher {
public:
    // None when the key is unusable (empty, longer than 56 bytes, or weak).
    static std::optional<BlowfishCipher> withKey(const QByteArray& key);

    // Work on the whole 8-byte blocks at data, where they stand; a trailing partial block is
    // left alone. Return the number of bytes done.
    qsizetype decryptBlocks(char* data, qsizetype size) const;
    qsizetype encryptBlocks(char* data, qsizetype size) const;

private:
    blowfish_ctx context_;
};

namespace Blowfish {
// Decrypts the whole 8-byte blocks (a trailing partial block is ignored) and drops trailing NUL
// bytes. None when the key is unusable.
std::optional<QByteArray> Decrypt(const QByteArray& key, const QByteArray& data);
// Pads with NUL bytes to a multiple of 8 and encrypts.
std::optional<QByteArray> Encrypt(const QByteArray& key, const QByteArray& data);
}  // namespace Blowfish

}  // namespace platform
