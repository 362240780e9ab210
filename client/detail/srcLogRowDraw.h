#pragma once

#include "foundation/srcPrjDataLog.h"
#include "platform/ui/ImageList.h"

#include <QStyledItemDelegate>

#include <cstdint>
#include <functional>

// How one row of the log list looks; colours are record colour values (0x00BBGGRR).
struct TLogRowLook {
    bool Bold = false; // unread
    bool Italic = false; // manifest
    bool Underline = false; // manifest
    bool Attachment = false; // the clip in the first column
    bool ReplyMark = false;
    bool IconFromBoard = false; // manifest logs take the board's manifest image
    int Icon = 0; // board image, else the task-icon list's image
    bool IconFaded = false;
    int ReplyLevel = 0;
    int32_t FontColor = 0;
    int32_t BrushColor = 0xFFFFFF;
};
TLogRowLook DecideLogRow(const TTaskLogHead& head);

// Where the title cell's parts start, from the cell's left edge; -1 for no reply mark.
struct TLogTitleLayout {
    int ReplyX = -1;
    int IconX = 0;
    int TextX = 0;
};
TLogTitleLayout LogTitleLayout(int replyLevel, int boardImageWidth);

// Draws `lvLogs`'s rows from their headers; the item texts give the cells' words.
class TLogRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using HeadSource = std::function<const TTaskLogHead*(const QModelIndex&)>;

    TLogRowDelegate(HeadSource heads, QObject* parent);
    const plat::ImageList& BoardImages() const { return board_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const plat::ImageList& TaskIcons() const;

    HeadSource heads_;
    plat::ImageList board_;
    // Stands in for the main window's list where there is none (before sign-in, tests).
    plat::ImageList ownTaskIcons_;
};
