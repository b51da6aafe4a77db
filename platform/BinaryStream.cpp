/*
 * Implements BinaryStream. Reads go through the source device set by the byte or device
 * constructor, while writes append to the in-memory written_ array, so a stream serves either
 * reading or writing. Fixed-width values pass through readBigEndian and writeBigEndian, most
 * significant byte first. Texts are a length byte followed by the bytes, which is why truncateUtf8
 * caps them at 255.
 */
#include "platform/BinaryStream.h"

#include <QBuffer>
#include <bit>

namespace platform {

BinaryStream::BinaryStream() = default;

BinaryStream::BinaryStream(const QByteArray& bytes) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    source_ = std::move(buffer);
}

BinaryStream::BinaryStream(std::unique_ptr<QIODevice> device) : source_(std::move(device)) {}

BinaryStream::~BinaryStream() = default;

// For width 4 and bytes 00 00 01 02 the result is 258. If only AB CD are left, the missing bytes
// count as zero, giving 0xABCD0000.
uint64_t BinaryStream::readBigEndian(int width) {
    unsigned char bytes[8] = {};
    const qint64 got = Read(reinterpret_cast<char*>(bytes), width);
    uint64_t value = 0;
    // Bytes past the end read as zero.
    for (int i = 0; i < width; ++i) value = (value << 8) | (i < got ? bytes[i] : 0);
    return value;
}

void BinaryStream::writeBigEndian(uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i)
        written_.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

bool BinaryStream::ReadBoolean() {
    return readBigEndian(1) != 0;
}

double BinaryStream::ReadDouble() {
    return std::bit_cast<double>(readBigEndian(8));
}

int32_t BinaryStream::ReadInt32() {
    // Going through uint32_t keeps the sign: FF FF FF FE reads as -2.
    return static_cast<int32_t>(static_cast<uint32_t>(readBigEndian(4)));
}

QByteArray BinaryStream::ReadPString() {
    return Read(static_cast<qint64>(readBigEndian(1)));
}

QByteArray BinaryStream::Read(qint64 count) {
    if (count <= 0 || !source_) return {};
    // Never more than is left, so a damaged length asks for no memory the source does not hold.
    const qint64 left = source_->isSequential() ? count : source_->size() - source_->pos();
    QByteArray out(std::max<qint64>(0, std::min(count, left)), Qt::Uninitialized);
    // Shrinks the buffer to what actually arrived, so a short source gives a short result rather
    // than uninitialised bytes.
    out.truncate(std::max<qint64>(0, Read(out.data(), out.size())));
    return out;
}

qint64 BinaryStream::Read(char* into, qint64 count) {
    if (count <= 0 || !source_) return 0;
    qint64 total = 0;
    // A device may return fewer bytes than asked, so this keeps reading until done, at end of data
    // (0) or on error (-1).
    while (total < count) {
        const qint64 got = source_->read(into + total, count - total);
        if (got <= 0) break;
        total += got;
    }
    return total;
}

qint64 BinaryStream::Length() const {
    return source_ ? source_->size() : written_.size();
}
qint64 BinaryStream::Position() const {
    return source_ ? source_->pos() : written_.size();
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
    // The length must fit the single length byte.
    const QByteArray stored = truncateUtf8(text, 255);
    writeBigEndian(static_cast<uint64_t>(stored.size()), 1);
    written_.append(stored);
}

QByteArray truncateUtf8(const QByteArray& text, int maxBytes) {
    if (text.size() <= maxBytes) return text;
    int cut = maxBytes;
    // Step back over continuation bytes (10xxxxxx) so the cut falls before a lead byte.
    while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.left(cut);
}

}  // namespace platform
