#pragma once

#include <QCheckBox>

namespace platform {

// A check box whose Action is raised by every click of the user and by every value set by code,
// also one that does not change the value, so what depends on the box follows it from the moment
// a window fills it. The toolkit's own signals tell only clicks, or only changes.
class CheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit CheckBox(QWidget* parent = nullptr);

    bool Value() const { return isChecked(); }
    void setValue(bool value);

signals:
    void Action();
};

}  // namespace platform
