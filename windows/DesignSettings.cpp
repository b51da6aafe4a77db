/*
 * Applies shared looks: setColour writes one palette role for the active and inactive groups only,
 * and applyLabel sets a label's font, plain text and colour through it.
 */
#include "windows/DesignSettings.h"

#include <QLabel>

namespace DesignSettings {

void setColour(QWidget* control, QPalette::ColorRole role, QRgb colour) {
    QPalette palette = control->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, role, colour);
    control->setPalette(palette);
}

void applyLabel(QLabel* label, const QString& text, const QFont& font, QRgb colour,
                Qt::Alignment alignment) {
    label->setFont(font);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    // Vertical centring is added to whatever alignment the caller passes.
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    setColour(label, QPalette::WindowText, colour);
}

}  // namespace DesignSettings
