#include "platform/Image.h"

#include <QHash>

#include "platform/SpecialFolder.h"

namespace platform {

std::optional<Image> Image::LoadByName(const QString& name) {
    // Kept to the end of the process: pictures must not outlive the toolkit in static clean-up.
    static auto* loaded = new QHash<QString, std::optional<Image>>;
    const auto found = loaded->constFind(name);
    if (found != loaded->constEnd()) return *found;
    return *loaded->insert(name, load(name));
}

std::optional<Image> Image::load(const QString& name) {
    const auto resources = SpecialFolder::Resources();
    if (!resources) return std::nullopt;
    const FolderItem file = resources->Child(name + QStringLiteral(".png"));
    if (!file.Exists()) return std::nullopt;
    Image image;
    image.name_ = name;
    image.icon_ = QIcon(QString::fromStdString(file.path().string()));
    if (image.icon_.isNull()) return std::nullopt;
    return image;
}

}  // namespace platform
