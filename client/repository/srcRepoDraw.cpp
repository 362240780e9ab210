/*
 * Paints directory nodes and file-list rows by hand and routes in-place edits to callbacks. Both
 * painting delegates first turn the model index into its record, and where there is none they
 * leave the cell to the stock Qt delegate. Otherwise the colour functions choose text and
 * background from the record and the selection, and the images are laid before the text or overlay
 * that goes with them. The size hints repeat the spacing used in painting, so the two must change
 * together.
 */
#include "client/repository/srcRepoDraw.h"

#include "client/repository/srcRepoTreeView.h"
#include "platform/core/AnsiCodec.h"
#include "platform/ui/CategoryIcons.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/TaskIcons.h"

#include <QLineEdit>
#include <QPainter>
#include <QTreeView>

namespace {

const QColor Silver(0xC0, 0xC0, 0xC0);
const QColor Aqua(0, 0xFF, 0xFF);
const QColor Fuchsia(0xFF, 0, 0xFF);
// The hexadecimal form reads blue, green, red: 10, 36, 106 are 0A, 24 and 6A, hence 6A240A.
const QColor SelectedRow(10, 36, 106); // $6A240A
const QColor PrefixRow(0xFF, 0xEC, 0xC6); // $C6ECFF

bool IsSelected(const QStyleOptionViewItem& option) {
    return option.state.testFlag(QStyle::State_Selected);
}

} // namespace

// The root test comes first, so a root's colour depends on its activity alone, and neither the
// selection nor a twin changes it.
QColor RepoNodeTextColor(const TRepoDirInfo& dir, bool selected) {
    const TRepoDirNode* node = FullNodeOf(&dir);
    if (node && !node->Parent() && dir.RootInfo) {
        return dir.RootInfo->Active ? QColor(Qt::black) : Silver;
    }
    if (dir.GetTwinDir()) {
        return selected ? QColor(Qt::white) : QColor(Qt::black);
    }
    return selected ? Aqua : QColor(Qt::blue);
}

TRepoRowColors RepoFileRowColors(const TRepoFileRow& row, bool selected) {
    if (row.IsPrefix()) {
        // The highlight colours of a selected row are those of the current one.
        return selected ? TRepoRowColors { Qt::white, SelectedRow }
                        : TRepoRowColors { Qt::black, PrefixRow };
    }
    // The lock keeps the file alive while its status is read. A file that is gone counts as status
    // 2, and larger values are cut to 2 so that they stay within the three-colour tables: a status
    // of 5 is drawn like 2.
    const auto file = row.File.lock();
    const int status = file ? std::min<int>(file->SyncStatus, 2) : 2;
    static const QColor plain[] = { Qt::blue, Qt::red, Qt::black };
    static const QColor marked[] = { Aqua, Fuchsia, Qt::white };
    return selected ? TRepoRowColors { marked[status], SelectedRow }
                    : TRepoRowColors { plain[status], Qt::white };
}

const plat::ImageList& RepoTaskImages() {
    // The list is built at the first call and kept until the program ends, so callers may hold on
    // to the reference.
    static const plat::ImageList images = plat::MakeTaskIconList();
    return images;
}

const plat::ImageList& RepoOverlayImages() {
    static const plat::ImageList images = plat::MakeOverlayIconList();
    return images;
}

// Paints in layers: the cell's background, the node image, the overlay, then the label with its
// highlight. The painter's state is saved and restored around it, so the font, pen and brush set
// here don't reach the next cell.
void DrawRepoTreeNode(QPainter& painter, const QRect& cell, const QFont& font,
    const TRepoDirInfo& dir, bool local, int state, bool current, bool selected,
    const QColor& background) {
    const plat::ImageList& images = RepoImages();
    painter.save();
    painter.fillRect(cell, background);
    // Centres the image vertically: in a cell 20 pixels high, an image of 16 starts 2 pixels down.
    const int imageTop = cell.top() + (cell.height() - images.Height()) / 2;
    images.Draw(painter, cell.left(), imageTop, RepoNodeImageIndex(dir, local, current));
    if (dir.HasExpiration()) {
        RepoOverlayImages().Draw(painter, cell.left(), imageTop, 0);
    }
    QFont label = font;
    label.setUnderline(state == 4);
    painter.setFont(label);
    const QString text = plat::AnsiCodec::ToUnicode(dir.Name);
    // Measured with the label's own font, after the underline is set, so the width belongs to the
    // text as drawn.
    const QFontMetrics metrics(label);
    const int left = cell.left() + images.Width() + 1;
    // The highlight covers the label and not the rest of the row. With an image 16 wide and a text
    // of 40, it starts 17 pixels in and is 45 wide: 2 before the text and 3 after it.
    const QRect area(left, cell.top(), metrics.horizontalAdvance(text) + 5, cell.height());
    // This has to come before the fill and the text below, which use the painter's brush and pen
    // as they then stand.
    plat::SetHighlightColors(
        painter, current, selected, RepoNodeTextColor(dir, selected), background);
    if (current || selected) {
        painter.fillRect(area, painter.brush());
    }
    painter.drawText(
        area.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.restore();
}

// An unset MayEdit refuses the edit just as one returning false does. With a null editor the view
// opens nothing.
QWidget* TRepoGatedDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return MayEdit && MayEdit(index) ? QStyledItemDelegate::createEditor(parent, option, index)
                                     : nullptr;
}

void TRepoGatedDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    // An editor that is not a line edit gives null here, and its content is then dropped, as it is
    // while OnEdited is unset.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && OnEdited) {
        OnEdited(index, line->text());
    }
}

// The tree becomes the delegate's QObject parent and deletes it, so tree_ stays valid for the
// delegate's life.
TRepoTreeDelegate::TRepoTreeDelegate(QTreeView* tree, bool local)
    : TRepoGatedDelegate(tree)
    , tree_(tree)
    , local_(local) { }

void TRepoTreeDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TRepoDirInfo* dir = DirOfIndex(index);
    if (!dir) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The font and the background come from the tree, not from the style option, and sizeHint
    // measures with the same font.
    DrawRepoTreeNode(*painter, option.rect, tree_->font(), *dir, local_,
        index.data(RepoStateRole).toInt(), index == tree_->currentIndex(), IsSelected(option),
        tree_->palette().color(QPalette::Base));
}

QSize TRepoTreeDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const TRepoDirInfo* dir = DirOfIndex(index);
    if (!dir) {
        return QStyledItemDelegate::sizeHint(option, index);
    }
    const QFontMetrics metrics(tree_->font());
    // The same terms as in DrawRepoTreeNode: an image of 16 and a text of 40 give 16 + 1 + 40 + 5
    // = 62. A smaller sum would cut off the end of the label.
    const int width = RepoImages().Width() + 1
        + metrics.horizontalAdvance(plat::AnsiCodec::ToUnicode(dir->Name)) + 5;
    return { width, std::max(RepoImages().Height(), metrics.height()) + 2 };
}

// The model is kept by reference and must outlive the delegate.
TRepoFileRowDelegate::TRepoFileRowDelegate(QTreeView* list, const TRepoFileListModel& model)
    : TRepoGatedDelegate(list)
    , list_(list)
    , model_(model) { }

void TRepoFileRowDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The view's row number goes straight to model_, so the list must show that model directly,
    // without a sorting or filtering proxy between them.
    const TRepoFileRow* row = model_.RowAt(index.row());
    if (!row || !row->Entry()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const bool selected = IsSelected(option);
    const TRepoRowColors colors = RepoFileRowColors(*row, selected);
    painter->save();
    painter->fillRect(option.rect, colors.Background);
    painter->setBrush(colors.Background);
    if (index.column() == 0) {
        const int image = FileRowImageIndex(*row);
        // The image number has a meaning only within its own list: a prefix row's belongs to the
        // task images, a file's to the repository images. FileRowImageIndex also tests the prefix
        // first, so the two choices agree.
        if (auto prefix = row->Prefix.lock()) {
            const plat::ImageList& images = RepoTaskImages();
            if (prefix->Faded) {
                plat::DrawAlignedImageFaded(*painter, images, option.rect, image, 2, 2);
            } else {
                plat::DrawAlignedImage(*painter, images, option.rect, image, 2, 2);
            }
            // Drawn last, at the same place, so that it lies on top of the container's image.
            if (prefix->Overlay) {
                plat::DrawAlignedImage(*painter, RepoOverlayImages(), option.rect, 0, 2, 2);
            }
        } else {
            plat::DrawAlignedImage(*painter, RepoImages(), option.rect, image, 2, 2);
        }
    } else {
        painter->setPen(colors.Text);
        painter->setFont(list_->font());
        // Names stand left and the other texts are centred, as in the model's alignment role.
        const int align = index.column() == 1 ? Qt::AlignLeft : Qt::AlignHCenter;
        painter->drawText(option.rect.adjusted(2, 0, -2, 0),
            align | Qt::AlignVCenter | Qt::TextSingleLine,
            plat::AnsiCodec::ToUnicode(FileCellText(*row, index.column())));
    }
    painter->restore();
}

QSize TRepoFileRowDelegate::sizeHint(
    const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The index plays no part, so rows come out equally high: images of 16 and a font of 13 give
    // 17.
    const int height = std::max(RepoImages().Height(), QFontMetrics(list_->font()).height()) + 1;
    return { QStyledItemDelegate::sizeHint(option, index).width(), height };
}
