#include "platform/TextStreams.h"

namespace platform {

std::unique_ptr<TextInputStream> TextInputStream::open(const QString& path) {
    std::unique_ptr<TextInputStream> stream(new TextInputStream(path));
    if (!stream->file_.open(QIODevice::ReadOnly)) return nullptr;
    return stream;
}

QString TextInputStream::ReadAll() {
    return QString::fromUtf8(file_.readAll());
}

std::unique_ptr<TextOutputStream> TextOutputStream::create(const QString& path) {
    std::unique_ptr<TextOutputStream> stream(new TextOutputStream(path));
    if (!stream->file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) return nullptr;
    return stream;
}

bool TextOutputStream::WriteLine(const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.append('\n');
    ok_ = ok_ && file_.write(bytes) == bytes.size();
    return ok_;
}

bool TextOutputStream::Close() {
    ok_ = ok_ && file_.flush();
    file_.close();
    return ok_ && file_.error() == QFileDevice::NoError;
}

}  // namespace platform
