#include "platform/Blowfish.h"

namespace platform::Blowfish {

std::optional<QByteArray> Decrypt(const QByteArray&, const QByteArray&) { return std::nullopt; }
std::optional<QByteArray> Encrypt(const QByteArray&, const QByteArray&) { return std::nullopt; }

}  // namespace platform::Blowfish
