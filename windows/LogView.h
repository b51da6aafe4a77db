#pragma once

#include <QByteArray>
#include <QString>

class QPlainTextEdit;

// Fills the Log window's read-only view with the log file's content: UTF-8, every invalid byte a
// replacement character, CR, LF and CRLF each one line break, nothing read as markup.
//
// After a write the log file is mostly what the view already shows: the log store rewrites the
// whole file, but only its end changes (the final line ending gives way to the new entry). Only
// that end is then changed in the view, which gives the same text as loading the file whole.
class LogView {
public:
    explicit LogView(QPlainTextEdit* view) : view_(view) {}

    void showFile(const QByteArray& bytes);
    // A text of the window's own, in place of the file's.
    void showText(const QString& text);

    // The log's text as the view shows it.
    static QString viewText(const QByteArray& bytes);

private:
    static QString partText(const QByteArray& bytes);
    static QString withLineFeeds(QString text);
    void reload(const QByteArray& bytes);
    void replaceDocument(const QString& text);
    static QString documentText(QString text, qsizetype breaksBefore);

    QPlainTextEdit* view_;
    // While the view shows the file: its bytes, and the length and the line breaks of its text.
    bool showingFile_ = false;
    QByteArray shownBytes_;
    qsizetype shownLength_ = 0;
    qsizetype shownBreaks_ = 0;
};
