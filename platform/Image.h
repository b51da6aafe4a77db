#pragma once

#include <QIcon>
#include <QString>
#include <optional>

namespace platform {

// A named picture from the program's resources ("menuImage" is resources/menuImage.png). Each
// name is loaded once; later loads give the same picture.
class Image {
public:
    static std::optional<Image> LoadByName(const QString& name);
    const QString& name() const { return name_; }
    const QIcon& icon() const { return icon_; }

private:
    static std::optional<Image> load(const QString& name);

    QString name_;
    QIcon icon_;
};

}  // namespace platform
