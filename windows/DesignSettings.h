#pragma once

#include <QPalette>
#include <QString>

class QFont;
class QLabel;
class QWidget;

// Design settings the windows share, so their controls look alike whoever builds them.
namespace DesignSettings {

// A colour of the control's active and inactive looks; a disabled control keeps the toolkit's
// dimmed one.
void setColour(QWidget* control, QPalette::ColorRole role, QRgb colour);

// A single-line label of plain text that takes no selection or clicks of its own.
void applyLabel(QLabel* label, const QString& text, const QFont& font, QRgb colour,
                Qt::Alignment alignment);

}  // namespace DesignSettings
