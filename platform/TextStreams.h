#pragma once

#include <QFile>
#include <QString>
#include <memory>

namespace platform {

// Reads a whole text file as UTF-8.
class TextInputStream {
public:
    static std::unique_ptr<TextInputStream> open(const QString& path);
    QString ReadAll();
    void Close() { file_.close(); }

private:
    explicit TextInputStream(const QString& path) : file_(path) {}
    QFile file_;
};

// Creates (or empties) a text file and writes UTF-8 text to it.
class TextOutputStream {
public:
    static std::unique_ptr<TextOutputStream> create(const QString& path);
    // The text, then one line ending. False when the write failed.
    bool WriteLine(const QString& text);
    // True when everything written reached the file.
    bool Close();

private:
    explicit TextOutputStream(const QString& path) : file_(path) {}
    QFile file_;
    bool ok_ = true;
};

}  // namespace platform
