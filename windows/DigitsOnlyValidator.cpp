#include "windows/DigitsOnlyValidator.h"

#include <QLineEdit>
#include <algorithm>

DigitsOnlyValidator::DigitsOnlyValidator(QLineEdit* field)
    : QValidator(field), shown_(field->text()) {
    // The field tells of every change it took, whether or not this validator judged it.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { shown_ = text; });
    field->setValidator(this);
}

QValidator::State DigitsOnlyValidator::validate(QString& input, int& pos) const {
    // What the edit added lies between the start and the end it kept of the text before.
    const qsizetype shared = std::min(shown_.size(), input.size());
    qsizetype head = 0;
    while (head < shared && input.at(head) == shown_.at(head)) ++head;
    qsizetype tail = 0;
    while (tail < shared - head &&
           input.at(input.size() - 1 - tail) == shown_.at(shown_.size() - 1 - tail))
        ++tail;
    const qsizetype end = input.size() - tail;

    QString kept = input.left(head);
    int cursor = pos;
    for (qsizetype i = head; i < end; ++i) {
        const QChar c = input.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            kept += c;
        else if (i < pos)
            --cursor;
    }
    if (kept.size() == end) return Acceptable;
    input = kept + input.mid(end);
    pos = cursor;
    return Acceptable;
}
