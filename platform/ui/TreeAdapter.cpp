#include "platform/ui/TreeAdapter.h"

#include "platform/core/AnsiCodec.h"

#include <QByteArray>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace plat {

namespace {

constexpr int BytesRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr int SelectedImageRole = Qt::UserRole + 3;

int intRole(const QTreeWidgetItem& item, int role) {
    const QVariant value = item.data(0, role);
    return value.isValid() ? value.toInt() : -1;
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

    bool operator<(const QTreeWidgetItem& other) const override {
        if (!adapter_.compare_) {
            return QTreeWidgetItem::operator<(other);
        }
        return adapter_.compare_(*this, other) < 0;
    }

private:
    TreeAdapter& adapter_;
};

TreeAdapter::TreeAdapter(QTreeWidget& view)
    : view_(&view) {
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

// Items of other trees keep the same values as item data.
void TreeAdapter::setText(QTreeWidgetItem& item, std::string_view bytes) {
    const QByteArray value(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (auto* own = dynamic_cast<Item*>(&item)) {
        own->bytes = value;
    } else {
        item.setData(0, BytesRole, value);
    }
    item.setText(0, AnsiCodec::ToUnicode(bytes));
}

std::string TreeAdapter::text(const QTreeWidgetItem& item) {
    const auto* own = dynamic_cast<const Item*>(&item);
    const QByteArray bytes = own ? own->bytes : item.data(0, BytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TreeAdapter::setImages(QTreeWidgetItem& item, int image, int selectedImage) {
    if (auto* own = dynamic_cast<Item*>(&item)) {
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

void TreeAdapter::repaintIcon(QTreeWidgetItem& item) const {
    if (!imageSource_) {
        return;
    }
    const int index = image(item);
    item.setIcon(0, index >= 0 ? imageSource_(index) : QIcon());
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
