#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QAbstractItemView;
class QMimeData;

// Makes a list view a target for files dragged from the desktop or a file manager. A drop
// hands the paths of the dropped files to OnDropFiles; folders are left out.
class TDropFiles : public QObject {
    Q_OBJECT
public:
    explicit TDropFiles(QAbstractItemView* view);
    ~TDropFiles() override;

    std::function<void(const QStringList& paths)> OnDropFiles;

    // The local paths of the mime data that are not folders.
    static QStringList DroppedFiles(const QMimeData* mime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> viewport_;
    bool acceptedDrops_ = false;
};
