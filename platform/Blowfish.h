#pragma once

#include <QByteArray>
#include <optional>

namespace platform {

// Blowfish in ECB mode; the key is the given bytes.
namespace Blowfish {
// Decrypts the whole 8-byte blocks (a trailing partial block is ignored) and drops trailing NUL
// bytes. None when the key is unusable (empty, longer than 56 bytes, or weak).
std::optional<QByteArray> Decrypt(const QByteArray& key, const QByteArray& data);
// Pads with NUL bytes to a multiple of 8 and encrypts.
std::optional<QByteArray> Encrypt(const QByteArray& key, const QByteArray& data);
}  // namespace Blowfish

}  // namespace platform
