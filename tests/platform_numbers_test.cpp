/*
 * Checks the two number conversions in platform. Str must write a double as the shortest text that
 * reads back to the same value, and Val must read the number at the start of a text. Val gives 0
 * when no number starts the text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Numbers.h"

// 0.1 + 0.2 is not the double nearest 0.3, so it takes 17 significant digits to read back exactly.
// Very small and very large values switch to exponent form with at least two exponent digits, as
// 1e-09 shows. 2147483647.5 shows that values past the int range keep their fraction.
TEST(Numbers, StrWritesTheShortestTextThatReadsBackExactly) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {10, "10"},
        {1.5, "1.5"},
        {0.25, "0.25"},
        {0, "0"},
        {-5, "-5"},
        {600000, "600000"},
        {1000000, "1000000"},
        {0.1 + 0.2, "0.30000000000000004"},
        {2147483647.5, "2147483647.5"},
        {1e-9, "1e-09"},
        {1e300, "1e+300"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Str(c.value), c.text) << c.text;
        // Feeding Str's own output back through Val proves the round trip for each case, not just
        // the text.
        EXPECT_EQ(platform::Val(platform::Str(c.value)), c.value) << c.text;
    }
}

// Val skips leading spaces and tabs and takes one sign. It reads digits with at most one dot, and
// an exponent only when digits follow it, so "1e+" reads as 1. It stops at the first other
// character, and "nan", "inf", a lone "." or "-" and non-ASCII digits give 0. An exponent too
// small gives 0, and one too large gives infinity (checked last).
TEST(Numbers, ValReadsTheNumberAtTheStartOfAText) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1.5", 1.5},   {"  42", 42},  {"\t7", 7},          {"+3", 3},
        {"-2.5", -2.5}, {".5", 0.5},   {"5.", 5},           {"12abc", 12},
        {"1.5.3", 1.5}, {"1e3", 1000}, {"2.5E-1x", 0.25},   {"1e", 1},
        {"1e+", 1},     {"3 4", 3},    {"abc", 0},          {"", 0},
        {".", 0},       {"-", 0},      {"e5", 0},           {"nan", 0},
        {"inf", 0},     {"1e-999", 0}, {"\u0661\u0662", 0},  // digits of another script are no
                                                             // number here
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::Val(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_EQ(platform::Val("1e999"), std::numeric_limits<double>::infinity());
}
