#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// The syntax of the account file: "[section]" lines; "key=value" lines, whose value is the rest
// of the line after the first "=", blanks around it trimmed; comments, which are lines of their
// own starting with ";" or "#", or, after any value but the password, a blank followed by ";" or
// "#" and the rest of the line; blank lines. The password is the whole rest of its line (it may
// hold "," ";" "#" and blanks).
// Any other line, and a setting the program does not know, is a problem, named by its line
// number and never by its value, which may be a password.
class AccountFile {
public:
    // knownSettings: "section/key" names, such as "mail/host".
    AccountFile(const QByteArray& text, const QStringList& knownSettings);

    // The value of a known setting; the last line wins. Empty when the file does not set it.
    std::optional<QString> value(const QString& setting) const;
    // The line that set it, counted from 1; 0 when none did.
    int lineOf(const QString& setting) const;

    const QStringList& problems() const { return problems_; }

private:
    struct Entry {
        QString value;
        int line = 0;
    };
    QHash<QString, Entry> entries_;
    QStringList problems_;
};
