#include "platform/core/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace plat {

namespace {

// Makes sure the home trash exists before Qt looks for it: when Qt finds no trash it
// falls back to "files" and "info" below the current folder.
bool EnsureHomeTrash(QString& why) {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || QDir::isRelativePath(dataHome)) {
        why = QStringLiteral("there is no data folder for a trash");
        return false;
    }
    const QString trash = dataHome + QStringLiteral("/Trash");
    QDir().mkpath(dataHome);
    for (const QString& dir :
        { trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info") }) {
        mkdir(QFile::encodeName(dir).constData(), 0700);
        if (!QFileInfo(dir).isDir()) {
            why = QStringLiteral("cannot create the trash folder %1").arg(dir);
            return false;
        }
    }
    return true;
}

} // namespace

bool MoveToTrash(const std::string& path, std::string* error) {
    const QString name = QString::fromStdString(path);
    auto fail = [&](const QString& why) {
        if (error != nullptr) {
            *error = QStringLiteral("Cannot move \"%1\" to the trash: %2")
                         .arg(name, why)
                         .toStdString();
        }
        return false;
    };
    if (path.empty()) {
        return fail(QStringLiteral("no path"));
    }
    // exists() follows links; a dangling link is still something to trash.
    if (!QFileInfo(name).exists() && !QFileInfo(name).isSymLink()) {
        return fail(QStringLiteral("it does not exist"));
    }
    QString why;
    if (!EnsureHomeTrash(why)) {
        return fail(why);
    }
    QFile file(name);
    if (!file.moveToTrash()) {
        return fail(file.errorString());
    }
    return true;
}

} // namespace plat
