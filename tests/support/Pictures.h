#pragma once

#include <gtest/gtest.h>

#include <QImage>

// Pictures compared as a person sees them. A conversion (through a premultiplied pixmap, say)
// rounds differently on different processors, so a pixel may move by one step: that is the
// same picture. Colours are compared as they show over any background (premultiplied), each
// channel within one step.
bool looksAlike(QRgb a, QRgb b);
// The same size and every pixel alike; the failure names the first pixel that is not.
::testing::AssertionResult looksAlike(const QImage& a, const QImage& b);
