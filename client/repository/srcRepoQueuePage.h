#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QTreeView;
class TRepoQueueModel;

// The queue page of the repository status area: Start and Stop, the move buttons, the
// queue list with its pop-ups, and the two progress labels with the gauge.
class TRepoQueuePage : public QWidget {
    Q_OBJECT
public:
    explicit TRepoQueuePage(QWidget* parent = nullptr);

    // The list shows the queue's rows.
    void SetModel(TRepoQueueModel* model);
    void ShowProgress(const QString& files, const QString& size, int percent);

    QToolButton* btnStartRepoTrans;
    QToolButton* btnStopRepoTrans;
    QToolButton* btnRepoQueueMoveUp;
    QToolButton* btnRepoQueueMoveDown;
    QTreeView* lvRepoQueue;
    QLabel* lblRepoQueueFiles;
    QLabel* lblRepoQueueSize;
    QProgressBar* pbRepoQueue;

    QMenu* popRepoQueue;
    QAction* piRepoQueueMoveUp;
    QAction* piRepoQueueMoveDown;
    QAction* piRepoQueueDel;
    QAction* piRepoQueueClear;
    // After a row was dropped on another: before or after it.
    QMenu* popMoveQueueItem;
    QAction* piDropRepoQueueMoveUp;
    QAction* piDropRepoQueueMoveDown;

signals:
    // A row dragged onto another row of the list.
    void RowDropped(int dragRow, int dropRow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
