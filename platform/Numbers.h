#pragma once

#include <QString>

namespace platform {

// A number as text: the shortest decimal that reads back as the same double ("10", "1.5",
// "0.25"), without an exponent for any number a person would type.
QString Str(double value);

// The number at the start of a text: blanks, a sign, digits with at most one decimal point, and
// an exponent; what follows is ignored. 0 when the text starts with no number.
double Val(const QString& text);

}  // namespace platform
