/*
 * Compares colours and whole images after premultiplication, allowing each channel to differ by
 * one step.
 */
#include "Pictures.h"

#include <cstdlib>

namespace {
bool withinOneStep(int a, int b) {
    return std::abs(a - b) <= 1;
}

QString hex(QRgb colour) {
    // Eight zero-padded hex digits, e.g. opaque blue 0xff0000ff reads "ff0000ff".
    return QStringLiteral("%1").arg(colour, 8, 16, QLatin1Char('0'));
}
}  // namespace

bool looksAlike(QRgb a, QRgb b) {
    // Premultiplying makes every fully transparent pixel 0, so 0x00ff0000 and 0x0000ff00 count as
    // alike.
    const QRgb shownA = qPremultiply(a);
    const QRgb shownB = qPremultiply(b);
    return withinOneStep(qAlpha(shownA), qAlpha(shownB)) &&
           withinOneStep(qRed(shownA), qRed(shownB)) &&
           withinOneStep(qGreen(shownA), qGreen(shownB)) &&
           withinOneStep(qBlue(shownA), qBlue(shownB));
}

::testing::AssertionResult looksAlike(const QImage& a, const QImage& b) {
    if (a.isNull() || b.isNull()) return ::testing::AssertionFailure() << "no picture";
    if (a.size() != b.size())
        return ::testing::AssertionFailure()
               << a.width() << "x" << a.height() << " against " << b.width() << "x" << b.height();
    // Both sides are brought to one format so pixel() values compare channel by channel.
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    // Row by row, returning at the first pixel that differs.
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x)
            if (!looksAlike(left.pixel(x, y), right.pixel(x, y)))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << ": " << hex(left.pixel(x, y)).toStdString()
                       << " against " << hex(right.pixel(x, y)).toStdString();
    return ::testing::AssertionSuccess();
}
