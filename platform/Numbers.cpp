#include "platform/Numbers.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace platform {

QString Str(double value) {
    char buffer[400];
    const double magnitude = std::fabs(value);
    // Fixed notation for ordinary numbers; only the extremes take an exponent, where fixed
    // notation would run to hundreds of digits.
    const bool fixed = value == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto result =
        fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
              : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc()) return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

double Val(const QString& text) {
    const qsizetype length = text.size();
    qsizetype i = 0;
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    const qsizetype start = i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    qsizetype digits = 0;
    for (; i < length && text[i].isDigit() && text[i].unicode() < 0x80; ++i) ++digits;
    if (i < length && text[i] == '.') {
        ++i;
        for (; i < length && text[i].isDigit() && text[i].unicode() < 0x80; ++i) ++digits;
    }
    if (digits == 0) return 0;
    qsizetype end = i;
    // An exponent counts only when digits follow its letter (and sign).
    if (i < length && (text[i] == 'e' || text[i] == 'E')) {
        qsizetype j = i + 1;
        if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
        const qsizetype exponentDigits = j;
        while (j < length && text[j].isDigit() && text[j].unicode() < 0x80) ++j;
        if (j > exponentDigits) end = j;
    }
    // Read in the C locale whatever the user's, so the decimal point is always "."; an overflow
    // gives an infinity, an underflow 0.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const QByteArray number = text.mid(start, end - start).toLatin1();
    return strtod_l(number.constData(), nullptr, cLocale);
}

}  // namespace platform
