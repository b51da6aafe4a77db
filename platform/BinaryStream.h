#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace platform {

// A byte stream over a file's content held in memory, in the program's one byte form:
// big-endian integers and IEEE 754 doubles, Booleans as one byte (written 1 or 0, read as True
// when not 0), texts as one length byte and that many bytes. A read past the end yields what is
// left: zero, False or the empty text.
class BinaryStream {
public:
    BinaryStream() = default;
    explicit BinaryStream(QByteArray bytes) : bytes_(std::move(bytes)) {}

    bool ReadBoolean();
    double ReadDouble();
    int32_t ReadInt32();
    QByteArray ReadPString();
    QByteArray Read(qint64 count);

    void WriteBoolean(bool value);
    void WriteDouble(double value);
    void WriteInt32(int32_t value);
    // A text longer than 255 bytes is cut at 255 bytes, on a UTF-8 character boundary.
    void WritePString(const QByteArray& text);

    qint64 Length() const { return bytes_.size(); }
    qint64 Position() const { return position_; }
    const QByteArray& bytes() const { return bytes_; }

private:
    uint64_t readBigEndian(int width);
    void writeBigEndian(uint64_t value, int width);

    QByteArray bytes_;
    qint64 position_ = 0;
};

// Cuts UTF-8 text to at most maxBytes without splitting a character.
QByteArray truncateUtf8(const QByteArray& text, int maxBytes);

}  // namespace platform
