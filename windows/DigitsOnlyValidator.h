#pragma once

#include <QString>
#include <QValidator>

class QLineEdit;

// Holds what enters a field other than by typed keys (a paste by any route, a drop, an input
// method, insert() and paste() called by code) to the digits 0 to 9, as the field's key filter
// holds typed keys. Only what an edit adds is judged: the text the field held before keeps its
// characters. Text set with setText while this is the field's validator is judged whole.
class DigitsOnlyValidator : public QValidator {
public:
    // Becomes the validator of `field`, which owns it.
    explicit DigitsOnlyValidator(QLineEdit* field);

    State validate(QString& input, int& pos) const override;

private:
    QString shown_;  // the field's text before the edit being judged
};
