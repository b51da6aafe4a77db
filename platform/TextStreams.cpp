#include "platform/TextStreams.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/FileReplacement.h"

namespace platform {

namespace {
// How much is converted at a time: bytes read, characters written.
constexpr qsizetype kPiece = 16 * 1024;
}  // namespace

std::unique_ptr<TextInputStream> TextInputStream::open(const QString& path) {
    std::unique_ptr<TextInputStream> stream(new TextInputStream(path));
    if (!stream->file_.open(QIODevice::ReadOnly)) return nullptr;
    return stream;
}

QString TextInputStream::ReadAll() {
    QStringDecoder decoder(QStringConverter::Utf8);
    QString text;
    // UTF-8 never has fewer bytes than characters.
    text.reserve(file_.size() - file_.pos());
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file_.read(piece.data(), piece.size());
        if (got <= 0) break;
        text += decoder.decode(QByteArrayView(piece.constData(), got));
    }
    return text;
}

TextOutputStream::TextOutputStream(std::unique_ptr<FileReplacement> file)
    : file_(std::move(file)) {}
TextOutputStream::~TextOutputStream() = default;

bool TextOutputStream::WriteLine(QStringView text) {
    QStringEncoder encoder(QStringConverter::Utf8);
    // One more character's room: a surrogate pair split between two pieces comes out whole
    // at the start of the second.
    QByteArray buffer(encoder.requiredSpace(kPiece + 1), Qt::Uninitialized);
    for (qsizetype at = 0; ok_ && at < text.size(); at += kPiece) {
        const char* end = encoder.appendToBuffer(buffer.data(), text.mid(at, kPiece));
        ok_ = file_->Write(QByteArrayView(buffer.constData(), end - buffer.constData()));
    }
    ok_ = ok_ && file_->Write("\n");
    return ok_;
}

bool TextOutputStream::Close() {
    ok_ = ok_ && file_->Commit();
    return ok_;
}

}  // namespace platform
