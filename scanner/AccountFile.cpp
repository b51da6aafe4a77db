/*
 * Parses the account file's text one line at a time into a hash from "section/key" to its value
 * and the line that set it, and collects a message for each line it cannot use. The current
 * section carries over from one header line to the next, so a key's full name is the section last
 * seen plus the key. A later line for the same setting replaces the earlier one in the hash. value
 * and lineOf only read that hash once construction is done.
 */
#include "scanner/AccountFile.h"

#include <algorithm>

namespace {
// Taken whole: a password may hold "; " and " #".
const QString kPassword = QStringLiteral("mail/password");

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// A blank followed by ";" or "#" begins a comment that runs to the end of the line, as INI files
// are often written ("key=... ; what it is").
QString withoutComment(const QString& value) {
    // The search starts at 1 because a comment sign needs a blank before it: for "a ;b" the cut
    // falls at index 2, giving "a ", which the caller trims.
    for (qsizetype i = 1; i < value.size(); ++i) {
        if ((value[i] == QLatin1Char(';') || value[i] == QLatin1Char('#')) && isBlank(value[i - 1]))
            return value.left(i);
    }
    return value;
}
}  // namespace

AccountFile::AccountFile(const QByteArray& text, const QStringList& knownSettings) {
    QString section;
    int number = 0;
    // Lines are counted from 1 before blank and comment lines are skipped, so reported numbers
    // match the file as an editor shows it; trimmed() also drops a trailing "\r".
    for (const QByteArray& raw : text.split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("line %1: ").arg(number);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[ mail ]" names the section "mail". An unknown section still becomes current, so
            // each key under it is reported again as an unknown setting.
            section = line.mid(1, line.size() - 2).trimmed();
            const QString prefix = section + QLatin1Char('/');
            const bool known = std::any_of(knownSettings.cbegin(), knownSettings.cend(),
                                           [&](const QString& s) { return s.startsWith(prefix); });
            if (!known)
                problems_.append(where + QStringLiteral("unknown section [%1]").arg(section));
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // 0 means a line such as "=x" with no key, and -1 a line with no "=" at all; both are
        // reported.
        if (equals <= 0) {
            problems_.append(where + QStringLiteral("neither a key=value setting, a [section] nor "
                                                    "a comment"));
            continue;
        }
        const QString key = line.left(equals).trimmed();
        const QString setting = section + QLatin1Char('/') + key;
        // A key before any section header has an empty section and is reported here.
        if (section.isEmpty() || !knownSettings.contains(setting)) {
            // Not named: a password pasted on a line of its own may hold "=" (base64 does).
            problems_.append(where + QStringLiteral("unknown setting in [%1]").arg(section));
            continue;
        }
        QString value = line.mid(equals + 1);
        if (setting != kPassword) value = withoutComment(value);
        entries_.insert(setting, {value.trimmed(), number});
    }
}

std::optional<QString> AccountFile::value(const QString& setting) const {
    const auto found = entries_.constFind(setting);
    if (found == entries_.cend()) return std::nullopt;
    return found->value;
}

// A setting that is not in the hash gives a default Entry, whose line is 0.
int AccountFile::lineOf(const QString& setting) const {
    return entries_.value(setting).line;
}
