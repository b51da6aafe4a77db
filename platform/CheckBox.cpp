/*
 * Raises Action on every user click and on every setValue call.
 */
#include "platform/CheckBox.h"

namespace platform {

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    connect(this, &QAbstractButton::clicked, this, &CheckBox::Action);
}

void CheckBox::setValue(bool value) {
    setChecked(value);
    emit Action();
}

}  // namespace platform
