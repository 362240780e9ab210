#include "platform/ui/TreeAdapter.h"

#include "platform/core/AnsiCodec.h"
#include "platform/ui/CaptionWidth.h"

#include <QAccessible>
#include <QByteArray>
#include <QEvent>
#include <QFontMetrics>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVarLengthArray>

#include <algorithm>
#include <optional>

namespace plat {

namespace {

constexpr int BytesRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr int SelectedImageRole = Qt::UserRole + 3;

int intRole(const QTreeWidgetItem& item, int role) {
    const QVariant value = item.data(0, role);
    return value.isValid() ? value.toInt() : -1;
}

using RowPath = QVarLengthArray<int, 8>;

// Row numbers from the top level down to the index.
RowPath rowPath(QModelIndex index) {
    RowPath path;
    for (; index.isValid(); index = index.parent()) {
        path.push_back(index.row());
    }
    std::reverse(path.begin(), path.end());
    return path;
}

// In the order the view lists its rows: a parent before its children.
bool before(const RowPath& a, const RowPath& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

// The band of the viewport that shows the index's row in a view of rows of one height;
// empty when the row is out of sight (scrolled away, under a collapsed parent), nothing
// when the view shows no row at its top. Found from the rows at given heights, which such
// a view knows at once: placing the row itself walks the view's rows.
std::optional<QRect> shownBand(const QTreeView& view, const QModelIndex& index) {
    const QRect area = view.viewport()->rect();
    const auto rowAt = [&](int y) { return view.indexAt(QPoint(area.left(), y)); };
    const QModelIndex top = rowAt(area.top());
    if (!top.isValid()) {
        return std::nullopt;
    }
    const RowPath row = rowPath(index);
    const QModelIndex bottom = rowAt(area.bottom());
    if (before(row, rowPath(top)) || (bottom.isValid() && before(rowPath(bottom), row))) {
        return QRect();
    }
    // The rows run down the viewport in the view's order, with none below the last.
    const auto firstHeightWhere = [&](const auto& reached) {
        int low = area.top();
        int high = area.bottom() + 1;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (reached(rowAt(middle))) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return low;
    };
    const int from = firstHeightWhere(
        [&](const QModelIndex& at) { return !at.isValid() || !before(rowPath(at), row); });
    const int to = firstHeightWhere(
        [&](const QModelIndex& at) { return !at.isValid() || before(row, rowPath(at)); });
    return QRect(area.left(), from, area.width(), to - from);
}

// Whether a caption is no wider than the old one, where that shows without measuring: one
// that only adds to the old caption is wider; one that only cuts it short is not, in text
// whose characters each take room of their own (below the combining marks, which is also
// below every script whose letters change shape by their neighbours).
std::optional<bool> noWiderWithoutMeasuring(const QString& old, const QString& caption) {
    if (caption.startsWith(old)) {
        return false;
    }
    if (old.startsWith(caption)
        && std::all_of(old.begin(), old.end(), [](QChar c) { return c.unicode() < 0x300; })) {
        return true;
    }
    return std::nullopt;
}

} // namespace

// The view sorts through QTreeWidgetItem::operator<, so every item knows its adapter. Its
// object, caption bytes and image numbers are members, not item data: a change of them is
// no change the view has to place and repaint, which in a long tree means a walk over its
// rows.
class TreeAdapter::Item : public QTreeWidgetItem {
public:
    Item(TreeAdapter& adapter, void* object)
        : object(object)
        , adapter_(adapter) { }
    TreeAdapter& adapter() const { return adapter_; }

    void* object;
    QByteArray bytes;
    int image = -1;
    int selectedImage = -1;

    // The width of a caption in the view's font of that number (see font_): the one shown
    // and the one before it are not measured again, so a caption that goes back and forth
    // between two (a contact's presence) is measured twice in all.
    int widthOf(const QString& caption, const QFontMetrics& metrics, int font) {
        if (font != widthsFont) {
            shown = former = {};
            widthsFont = font;
        }
        for (const Measured* known : { &shown, &former }) {
            if (known->width >= 0 && known->text == caption) {
                return known->width;
            }
        }
        return metrics.horizontalAdvance(caption);
    }
    // The caption now shown, with its width when it was measured (-1 when not).
    void shows(const QString& caption, int width) {
        former = std::move(shown);
        shown = { caption, width };
    }
    struct Measured {
        QString text;
        int width = -1;
    };
    Measured shown;
    Measured former;
    int widthsFont = -1;

    bool operator<(const QTreeWidgetItem& other) const override {
        if (!adapter_.compare_) {
            return QTreeWidgetItem::operator<(other);
        }
        return adapter_.compare_(*this, other) < 0;
    }

private:
    TreeAdapter& adapter_;
};

// The view lays out rows that came, went or moved at its own time, at the latest when it
// paints; asking it where a row is before then makes it lay out every row at once.
class TreeAdapter::RowsWatch : public QObject {
public:
    explicit RowsWatch(TreeAdapter& adapter)
        : adapter_(adapter)
        , view_(adapter.view_.data()) {
        QAbstractItemModel* model = adapter.view_->model();
        const auto changed = [this] { adapter_.rowsChanged_ = true; };
        connect(model, &QAbstractItemModel::rowsInserted, this, changed);
        connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(model, &QAbstractItemModel::rowsMoved, this, changed);
        connect(model, &QAbstractItemModel::layoutChanged, this, changed);
        connect(model, &QAbstractItemModel::modelReset, this, changed);
        adapter.view_->viewport()->installEventFilter(this);
        adapter.view_->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            adapter_.rowsChanged_ = false;
        } else if (event->type() == QEvent::FontChange && watched == view_) {
            ++adapter_.font_; // every width measured before is stale
        }
        return false;
    }

private:
    TreeAdapter& adapter_;
    // Compared as an object only: the filter also sees the events of the view's destruction,
    // when it is no longer a tree widget.
    const QObject* const view_;
};

TreeAdapter::TreeAdapter(QTreeWidget& view)
    : view_(&view)
    , rowsWatch_(std::make_unique<RowsWatch>(*this)) {
    view_->setSortingEnabled(false);
    expandedConnection_
        = QObject::connect(view_, &QTreeWidget::itemExpanded, view_, [this](QTreeWidgetItem* item) {
              if (item && onExpanded_) {
                  onExpanded_(*item);
              }
          });
    collapsedConnection_ = QObject::connect(
        view_, &QTreeWidget::itemCollapsed, view_, [this](QTreeWidgetItem* item) {
            if (item && onCollapsed_) {
                onCollapsed_(*item);
            }
        });
}

TreeAdapter::~TreeAdapter() {
    QObject::disconnect(expandedConnection_);
    QObject::disconnect(collapsedConnection_);
    // The items refer to this adapter.
    if (view_) {
        view_->clear();
    }
}

QTreeWidgetItem* TreeAdapter::addItem(QTreeWidgetItem* parent, void* object, bool asFirst) {
    auto* item = new Item(*this, object);
    if (parent) {
        parent->insertChild(asFirst ? 0 : parent->childCount(), item);
    } else {
        view_->insertTopLevelItem(asFirst ? 0 : view_->topLevelItemCount(), item);
    }
    if (object) {
        items_.insert(object, item);
    }
    return item;
}

void TreeAdapter::deleteItem(QTreeWidgetItem* item, const std::function<void(void*)>& visit) {
    if (!item) {
        return;
    }
    std::vector<QTreeWidgetItem*> pending { item };
    while (!pending.empty()) {
        QTreeWidgetItem* current = pending.back();
        pending.pop_back();
        if (void* linked = object(current)) {
            items_.remove(linked);
            if (visit) {
                visit(linked);
            }
        }
        for (int i = 0; i < current->childCount(); ++i) {
            pending.push_back(current->child(i));
        }
    }
    delete item;
}

void TreeAdapter::clear() {
    items_.clear();
    if (view_) {
        view_->clear();
    }
}

void* TreeAdapter::object(const QTreeWidgetItem* item) {
    const auto* own = dynamic_cast<const Item*>(item);
    return own ? own->object : nullptr;
}

QTreeWidgetItem* TreeAdapter::item(const void* object) const {
    return items_.value(object, nullptr);
}

// A view told of a changed row places it among the rows it shows, walking them one by
// one from the last row it placed, and measures its first row again. In rows of one
// height a caption or picture that keeps the row's height and gets no wider needs none of
// that: the row is repainted where it stands, or not at all when it is out of sight, as
// the view reads it afresh when it comes into sight. Until the view has laid out rows that
// came, went or moved, it is told as usual: it may be about to lay out and repaint them all
// anyway. A screen reader hears of every change.
template <class KeepsSize, class Change>
void TreeAdapter::changeRow(
    QTreeWidgetItem& item, const KeepsSize& keepsSize, const Change& change) const {
    QTreeWidget* view = view_;
    if (rowsChanged_ || !view || item.treeWidget() != view || !view->uniformRowHeights()
        || QAccessible::isActive() || !keepsSize()) {
        change();
        return;
    }
    {
        const QSignalBlocker quiet(view->model());
        change();
    }
    if (!view->isVisible()) {
        return;
    }
    const std::optional<QRect> band = shownBand(*view, view->indexFromItem(&item));
    view->viewport()->update(band ? *band : view->visualItemRect(&item));
}

// Items of other trees keep the same values as item data.
void TreeAdapter::setText(QTreeWidgetItem& item, std::string_view bytes) {
    const QByteArray value(bytes.data(), static_cast<qsizetype>(bytes.size()));
    auto* own = dynamic_cast<Item*>(&item);
    if (!own) {
        item.setData(0, BytesRole, value);
        item.setText(0, AnsiCodec::ToUnicode(bytes));
        return;
    }
    if (own->bytes == value) {
        return;
    }
    const QString caption = AnsiCodec::ToUnicode(bytes);
    // An empty caption gives a row of another height; a wider one may widen what is sized
    // to the names (a column fitted to its contents, a pane as wide as its names).
    TreeAdapter& adapter = own->adapter();
    const QTreeWidget* view = item.treeWidget();
    int width = -1;
    const auto keepsSize = [&] {
        if (own->bytes.isEmpty() || value.isEmpty() || view == nullptr) {
            return false;
        }
        const QString old = item.text(0);
        if (const std::optional<bool> noWider = noWiderWithoutMeasuring(old, caption)) {
            return *noWider;
        }
        // A group's count that keeps its number of digits keeps the caption's width.
        if (SameButDigits(old, caption) && adapter.digitsOfOneWidth(*view)) {
            const Item::Measured& shown = own->shown;
            width = shown.text == old && own->widthsFont == adapter.font_ ? shown.width : -1;
            return true;
        }
        const QFontMetrics metrics = view->fontMetrics();
        const int oldWidth = own->widthOf(old, metrics, adapter.font_);
        own->shown = { old, oldWidth };
        width = own->widthOf(caption, metrics, adapter.font_);
        return width <= oldWidth;
    };
    own->bytes = value;
    adapter.changeRow(item, keepsSize, [&item, &caption] { item.setText(0, caption); });
    own->shows(caption, width);
}

std::string TreeAdapter::text(const QTreeWidgetItem& item) {
    const auto* own = dynamic_cast<const Item*>(&item);
    const QByteArray bytes = own ? own->bytes : item.data(0, BytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TreeAdapter::setImages(QTreeWidgetItem& item, int image, int selectedImage) {
    if (auto* own = dynamic_cast<Item*>(&item)) {
        if (own->image == image && own->selectedImage == selectedImage) {
            return;
        }
        own->image = image;
        own->selectedImage = selectedImage;
        own->adapter().repaintIcon(item);
        return;
    }
    item.setData(0, ImageRole, image);
    item.setData(0, SelectedImageRole, selectedImage);
}

int TreeAdapter::image(const QTreeWidgetItem& item) {
    const auto* own = dynamic_cast<const Item*>(&item);
    return own ? own->image : intRole(item, ImageRole);
}

int TreeAdapter::selectedImage(const QTreeWidgetItem& item) {
    const auto* own = dynamic_cast<const Item*>(&item);
    return own ? own->selectedImage : intRole(item, SelectedImageRole);
}

void TreeAdapter::setImageSource(ImageSource source) {
    imageSource_ = std::move(source);
    for (QTreeWidgetItem* item : std::as_const(items_)) {
        repaintIcon(*item);
    }
}

bool TreeAdapter::digitsOfOneWidth(const QTreeWidget& view) {
    if (digitsFont_ != font_) {
        digitsOneWidth_ = DigitsOfOneWidth(view.font());
        digitsFont_ = font_;
    }
    return digitsOneWidth_;
}

void TreeAdapter::repaintIcon(QTreeWidgetItem& item) const {
    if (!imageSource_) {
        return;
    }
    const int index = image(item);
    const QIcon icon = index >= 0 ? imageSource_(index) : QIcon();
    // A picture that comes or goes gives a row of another height.
    changeRow(
        item, [&item, &icon] { return icon.isNull() == item.icon(0).isNull(); },
        [&item, &icon] { item.setIcon(0, icon); });
}

void TreeAdapter::sortAll() {
    if (!view_) {
        return;
    }
    view_->sortItems(0, Qt::AscendingOrder);
}

void TreeAdapter::beginUpdate() {
    if (updateDepth_++ == 0 && view_) {
        view_->setUpdatesEnabled(false);
    }
}

void TreeAdapter::endUpdate() {
    if (updateDepth_ > 0 && --updateDepth_ == 0 && view_) {
        view_->setUpdatesEnabled(true);
    }
}

std::vector<QTreeWidgetItem*> TreeAdapter::children(QTreeWidget& view, QTreeWidgetItem* parent) {
    std::vector<QTreeWidgetItem*> result;
    const int count = parent ? parent->childCount() : view.topLevelItemCount();
    result.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        result.push_back(parent ? parent->child(i) : view.topLevelItem(i));
    }
    return result;
}

} // namespace plat
