#include "platform/BinaryStream.h"

#include <bit>
#include <cstring>

namespace platform {

uint64_t BinaryStream::readBigEndian(int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        value <<= 8;
        if (position_ < bytes_.size())
            value |= static_cast<uint8_t>(bytes_.constData()[position_++]);
    }
    return value;
}

void BinaryStream::writeBigEndian(uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        bytes_.append(static_cast<char>((value >> (8 * i)) & 0xff));
    position_ = bytes_.size();
}

bool BinaryStream::ReadBoolean() {
    return readBigEndian(1) != 0;
}

double BinaryStream::ReadDouble() {
    if (position_ >= bytes_.size()) return 0.0;
    return std::bit_cast<double>(readBigEndian(8));
}

int32_t BinaryStream::ReadInt32() {
    return static_cast<int32_t>(static_cast<uint32_t>(readBigEndian(4)));
}

QByteArray BinaryStream::ReadPString() {
    return Read(static_cast<qint64>(readBigEndian(1)));
}

QByteArray BinaryStream::Read(qint64 count) {
    if (count <= 0 || position_ >= bytes_.size()) return {};
    const qint64 available = std::min(count, bytes_.size() - position_);
    QByteArray out = bytes_.mid(position_, available);
    position_ += available;
    return out;
}

void BinaryStream::WriteBoolean(bool value) {
    writeBigEndian(value ? 1 : 0, 1);
}
void BinaryStream::WriteDouble(double value) {
    writeBigEndian(std::bit_cast<uint64_t>(value), 8);
}
void BinaryStream::WriteInt32(int32_t value) {
    writeBigEndian(static_cast<uint32_t>(value), 4);
}

void BinaryStream::WritePString(const QByteArray& text) {
    const QByteArray stored = truncateUtf8(text, 255);
    writeBigEndian(static_cast<uint64_t>(stored.size()), 1);
    bytes_.append(stored);
    position_ = bytes_.size();
}

QByteArray truncateUtf8(const QByteArray& text, int maxBytes) {
    if (text.size() <= maxBytes) return text;
    int cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so the cut falls before a lead byte.
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.left(cut);
}

}  // namespace platform
