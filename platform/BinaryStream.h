#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

namespace platform {

// A byte stream in the program's one byte form: big-endian integers and IEEE 754 doubles,
// Booleans as one byte (written 1 or 0, read as True when not 0), texts as one length byte and
// that many bytes. A read past the end yields what is left: zero, False or the empty text.
// A stream reads from a file (FolderItem::OpenAsBinaryFile) or from bytes in memory, and writes
// to memory (bytes()).
class BinaryStream {
public:
    BinaryStream();
    explicit BinaryStream(const QByteArray& bytes);
    // Reads from an open device, which the stream then owns.
    explicit BinaryStream(std::unique_ptr<QIODevice> device);
    ~BinaryStream();

    bool ReadBoolean();
    double ReadDouble();
    int32_t ReadInt32();
    QByteArray ReadPString();
    QByteArray Read(qint64 count);
    // Up to count bytes into the caller's buffer; returns how many were read.
    qint64 Read(char* into, qint64 count);

    void WriteBoolean(bool value);
    void WriteDouble(double value);
    void WriteInt32(int32_t value);
    // A text longer than 255 bytes is cut at 255 bytes, on a UTF-8 character boundary.
    void WritePString(const QByteArray& text);

    qint64 Length() const;
    qint64 Position() const;
    // What was written.
    const QByteArray& bytes() const { return written_; }

private:
    uint64_t readBigEndian(int width);
    void writeBigEndian(uint64_t value, int width);

    std::unique_ptr<QIODevice> source_;
    QByteArray written_;
};

// Cuts UTF-8 text to at most maxBytes without splitting a character.
QByteArray truncateUtf8(const QByteArray& text, int maxBytes);

}  // namespace platform
