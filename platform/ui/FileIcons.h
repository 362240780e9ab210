#pragma once

#include "platform/ui/ImageList.h"

#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>
#include <QString>

namespace plat {

// The small icons of file types, standing in for the shell's shared system image list:
// every distinct icon gets an index into one image list that stays valid for the whole
// run, so views keep plain indexes in their rows and draw from Images(). Icons are chosen
// by the file name alone (the file need not exist). GUI thread only, like every icon.
class FileIcons {
public:
    static FileIcons& Instance();

    int IndexOfFile(const QString& fileName);
    int IndexOfFolder();
    const ImageList& Images() const { return images_; }

private:
    FileIcons() = default;
    int IndexOfKey(const QString& key, const QString& themeName, const QString& genericName,
        QAbstractFileIconProvider::IconType fallback);

    QFileIconProvider provider_;
    QMimeDatabase mimeTypes_;
    ImageList images_ { 16, 16 };
    QHash<QString, int> indexOfKey_;
};

} // namespace plat
