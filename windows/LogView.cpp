#include "windows/LogView.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstring>

namespace {
// Lines are held in blocks of this many: a text document spends most of a large load on making
// blocks, and the view draws a line break inside a block exactly like one between blocks. (A
// triple click selects a block.)
constexpr qsizetype kLinesPerBlock = 16;

// Whether the text read from the bytes before `at` stays the same whatever follows: an ASCII
// byte ends any UTF-8 sequence, and only a carriage return pairs with the byte after it.
bool isBoundary(const QByteArray& bytes, qsizetype at) {
    const auto before = static_cast<unsigned char>(bytes[at - 1]);
    return before < 0x80 && before != '\r';
}

// How many leading bytes the two have in common, cut back to a boundary.
qsizetype sharedStart(const QByteArray& a, const QByteArray& b) {
    const qsizetype length = std::min(a.size(), b.size());
    constexpr qsizetype kChunk = 4096;
    qsizetype at = 0;
    while (at + kChunk <= length && std::memcmp(a.data() + at, b.data() + at, kChunk) == 0)
        at += kChunk;
    while (at < length && a[at] == b[at]) ++at;
    while (at > 0 && !isBoundary(a, at)) --at;
    return at;
}
}  // namespace

QString LogView::viewText(const QByteArray& bytes) {
    return withLineFeeds(QString::fromUtf8(bytes));
}

// The text of a part of the file after its start, read as it reads within the whole: there a
// byte order mark is a character like any other, not one to skip.
QString LogView::partText(const QByteArray& bytes) {
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return withLineFeeds(decoder.decode(bytes));
}

// CR, LF and CRLF each one line feed.
QString LogView::withLineFeeds(QString text) {
    if (!text.contains(QLatin1Char('\r'))) return text;
    QChar* out = text.data();
    const QChar* end = out + text.size();
    for (const QChar* in = out; in != end; ++in) {
        if (*in != QLatin1Char('\r')) {
            *out++ = *in;
            continue;
        }
        *out++ = QLatin1Char('\n');
        if (in + 1 != end && in[1] == QLatin1Char('\n')) ++in;
    }
    text.truncate(out - text.data());
    return text;
}

// The text as the document holds it, after `breaksBefore` line breaks: every kLinesPerBlock-th
// line break ends a block, the others are line separators inside one. Where a text goes in the
// document does not change how it is held.
QString LogView::documentText(QString text, qsizetype breaksBefore) {
    qsizetype breaks = breaksBefore;
    for (QChar& c : text)
        if (c == QLatin1Char('\n') && ++breaks % kLinesPerBlock != 0) c = QChar::LineSeparator;
    return text;
}

void LogView::showFile(const QByteArray& bytes) {
    if (!showingFile_) return reload(bytes);
    const qsizetype kept = sharedStart(shownBytes_, bytes);
    // Changing the end is quicker than a reload only while most of the text stays.
    if (kept == 0 || kept < shownBytes_.size() / 2) return reload(bytes);
    if (kept == shownBytes_.size() && kept == bytes.size()) return;

    const QString removed = partText(shownBytes_.sliced(kept));
    const QString added = partText(bytes.sliced(kept));
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    if (!removed.isEmpty()) {
        cursor.setPosition(shownLength_ - removed.size(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        shownBreaks_ -= removed.count(QLatin1Char('\n'));
    }
    cursor.insertText(documentText(added, shownBreaks_));
    shownBreaks_ += added.count(QLatin1Char('\n'));
    shownLength_ += added.size() - removed.size();
    shownBytes_ = bytes;
}

void LogView::reload(const QByteArray& bytes) {
    const QString text = viewText(bytes);
    replaceDocument(documentText(text, 0));
    showingFile_ = true;
    shownBytes_ = bytes;
    shownLength_ = text.size();
    shownBreaks_ = text.count(QLatin1Char('\n'));
}

void LogView::showText(const QString& text) {
    replaceDocument(text);
    showingFile_ = false;
    shownBytes_.clear();
    shownLength_ = 0;
    shownBreaks_ = 0;
}

void LogView::replaceDocument(const QString& text) {
    // A document filled before the view takes it spares the view's work on every change.
    auto* document = new QTextDocument(view_);
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(view_->font());
    document->setPlainText(text);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    // The view deletes the document it made itself; the ones made here are ours to delete.
    QPointer<QTextDocument> old = view_->document();
    view_->setDocument(document);
    if (old && old->parent() == view_) delete old.data();
}
