#include "client/repository/srcRepoQueuePage.h"
#include "client/repository/srcRepoTabPage.h"

#include "client/repository/srcRepoQueueModel.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

TRepoQueuePage::TRepoQueuePage(QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tools = new QHBoxLayout();
    btnStartRepoTrans = RepoToolButton(this, "Start", "Start");
    btnStopRepoTrans = RepoToolButton(this, "Stop", "Stop");
    btnRepoQueueMoveUp = RepoToolButton(this, "Move Up", "Move Up");
    btnRepoQueueMoveDown = RepoToolButton(this, "Move Down", "Move Down");
    btnStopRepoTrans->setEnabled(false);
    lblRepoQueueFiles = new QLabel(this);
    lblRepoQueueSize = new QLabel(this);
    lblRepoQueueFiles->setTextFormat(Qt::PlainText);
    lblRepoQueueSize->setTextFormat(Qt::PlainText);
    pbRepoQueue = new QProgressBar(this);
    pbRepoQueue->setRange(0, 100);
    pbRepoQueue->setValue(0);
    for (QWidget* w : std::initializer_list<QWidget*> { btnStartRepoTrans, btnStopRepoTrans,
             btnRepoQueueMoveUp, btnRepoQueueMoveDown, lblRepoQueueFiles, lblRepoQueueSize }) {
        tools->addWidget(w);
    }
    tools->addWidget(pbRepoQueue, 1);
    layout->addLayout(tools);

    lvRepoQueue = new QTreeView(this);
    lvRepoQueue->setRootIsDecorated(false);
    lvRepoQueue->setUniformRowHeights(true);
    lvRepoQueue->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvRepoQueue->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvRepoQueue->setDragEnabled(true);
    lvRepoQueue->setAcceptDrops(true);
    lvRepoQueue->setDropIndicatorShown(true);
    lvRepoQueue->setDragDropMode(QAbstractItemView::InternalMove);
    lvRepoQueue->setContextMenuPolicy(Qt::CustomContextMenu);
    lvRepoQueue->setItemDelegateForColumn(4, new TRepoQueueDelegate(lvRepoQueue));
    lvRepoQueue->header()->setSectionsClickable(true);
    lvRepoQueue->header()->setSortIndicatorShown(false);
    lvRepoQueue->viewport()->installEventFilter(this);
    layout->addWidget(lvRepoQueue, 1);

    popRepoQueue = new QMenu(this);
    piRepoQueueMoveUp = popRepoQueue->addAction(QStringLiteral("Move Up"));
    piRepoQueueMoveDown = popRepoQueue->addAction(QStringLiteral("Move Down"));
    popRepoQueue->addSeparator();
    piRepoQueueDel = popRepoQueue->addAction(QStringLiteral("Delete"));
    piRepoQueueClear = popRepoQueue->addAction(QStringLiteral("Clear"));
    popMoveQueueItem = new QMenu(this);
    piDropRepoQueueMoveUp = popMoveQueueItem->addAction(QStringLiteral("Move Before"));
    piDropRepoQueueMoveDown = popMoveQueueItem->addAction(QStringLiteral("Move After"));
}

void TRepoQueuePage::SetModel(TRepoQueueModel* model) {
    lvRepoQueue->setModel(model);
    static const int widths[] = { 260, 260, 70, 90, 110 };
    for (int c = 0; c < 5; ++c) {
        lvRepoQueue->setColumnWidth(c, widths[c]);
    }
}

void TRepoQueuePage::ShowProgress(const QString& files, const QString& size, int percent) {
    lblRepoQueueFiles->setText(files);
    lblRepoQueueSize->setText(size);
    pbRepoQueue->setValue(percent);
}

bool TRepoQueuePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched != lvRepoQueue->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (e->source() == lvRepoQueue) {
            e->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        // The list never moves rows by itself: the queue does, after the pop-up's choice.
        auto* e = static_cast<QDropEvent*>(event);
        const QModelIndex target = lvRepoQueue->indexAt(e->position().toPoint());
        const QModelIndex dragged = lvRepoQueue->currentIndex();
        e->setDropAction(Qt::IgnoreAction);
        e->accept();
        if (target.isValid() && dragged.isValid() && target.row() != dragged.row()) {
            emit RowDropped(dragged.row(), target.row());
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
