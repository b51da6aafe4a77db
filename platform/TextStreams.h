#pragma once

#include <QFile>
#include <QString>
#include <QStringView>
#include <memory>

namespace platform {

class FileReplacement;

// Reads a whole text file as UTF-8.
class TextInputStream {
public:
    static std::unique_ptr<TextInputStream> open(const QString& path);
    // Decoded in pieces into one text, so the file's bytes are never held whole beside it.
    QString ReadAll();
    void Close() { file_.close(); }

private:
    explicit TextInputStream(const QString& path) : file_(path) {}
    QFile file_;
};

// Writes UTF-8 text as the new content of a file, which is replaced whole when the stream is
// closed (FolderItem::CreateTextFile).
class TextOutputStream {
public:
    explicit TextOutputStream(std::unique_ptr<FileReplacement> file);
    ~TextOutputStream();

    // The text, then one line ending. Encoded in pieces, so a long text is never copied whole.
    // False once a write has failed.
    bool WriteLine(QStringView text);
    // Puts what was written in the file's place. True when all of it reached the disk; otherwise
    // the file stays as it was.
    bool Close();

private:
    std::unique_ptr<FileReplacement> file_;
    bool ok_ = true;
};

}  // namespace platform
