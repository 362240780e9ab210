#include "platform/ui/FileIcons.h"

#include <QIcon>

namespace plat {

FileIcons& FileIcons::Instance() {
    static FileIcons icons;
    return icons;
}

int FileIcons::IndexOfFile(const QString& fileName) {
    const QMimeType type = mimeTypes_.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return IndexOfKey(
        type.name(), type.iconName(), type.genericIconName(), QAbstractFileIconProvider::File);
}

int FileIcons::IndexOfFolder() {
    return IndexOfKey(QStringLiteral("inode/directory"), QStringLiteral("folder"), QString(),
        QAbstractFileIconProvider::Folder);
}

int FileIcons::IndexOfKey(const QString& key, const QString& themeName, const QString& genericName,
    QAbstractFileIconProvider::IconType fallback) {
    if (auto it = indexOfKey_.constFind(key); it != indexOfKey_.constEnd()) {
        return *it;
    }
    // The theme's icon for the type, else its generic group's, else the style's.
    QIcon icon = QIcon::fromTheme(themeName);
    if (icon.isNull() && !genericName.isEmpty()) {
        icon = QIcon::fromTheme(genericName);
    }
    if (icon.isNull()) {
        icon = provider_.icon(fallback);
    }
    const int index = images_.Add(icon.pixmap(images_.Width(), images_.Height()));
    indexOfKey_.insert(key, index);
    return index;
}

} // namespace plat
