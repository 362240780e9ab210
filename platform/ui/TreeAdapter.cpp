#include "platform/ui/TreeAdapter.h"

#include "platform/core/AnsiCodec.h"

#include <QByteArray>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace plat {

namespace {

constexpr int ObjectRole = Qt::UserRole;
constexpr int BytesRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr int SelectedImageRole = Qt::UserRole + 3;

int intRole(const QTreeWidgetItem& item, int role) {
    const QVariant value = item.data(0, role);
    return value.isValid() ? value.toInt() : -1;
}

} // namespace

// The view sorts through QTreeWidgetItem::operator<, so every item knows its adapter.
class TreeAdapter::Item : public QTreeWidgetItem {
public:
    explicit Item(TreeAdapter& adapter)
        : adapter_(adapter) { }
    TreeAdapter& adapter() const { return adapter_; }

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
    auto* item = new Item(*this);
    item->setData(0, ObjectRole, QVariant::fromValue(reinterpret_cast<quintptr>(object)));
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
    if (!item) {
        return nullptr;
    }
    return reinterpret_cast<void*>(item->data(0, ObjectRole).value<quintptr>());
}

QTreeWidgetItem* TreeAdapter::item(const void* object) const {
    return items_.value(object, nullptr);
}

void TreeAdapter::setText(QTreeWidgetItem& item, std::string_view bytes) {
    item.setData(0, BytesRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    item.setText(0, AnsiCodec::ToUnicode(bytes));
}

std::string TreeAdapter::text(const QTreeWidgetItem& item) {
    const QByteArray bytes = item.data(0, BytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TreeAdapter::setImages(QTreeWidgetItem& item, int image, int selectedImage) {
    item.setData(0, ImageRole, image);
    item.setData(0, SelectedImageRole, selectedImage);
    if (TreeAdapter* adapter = of(item)) {
        adapter->repaintIcon(item);
    }
}

int TreeAdapter::image(const QTreeWidgetItem& item) {
    return intRole(item, ImageRole);
}

int TreeAdapter::selectedImage(const QTreeWidgetItem& item) {
    return intRole(item, SelectedImageRole);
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

TreeAdapter* TreeAdapter::of(const QTreeWidgetItem& item) {
    const auto* own = dynamic_cast<const Item*>(&item);
    return own ? &own->adapter() : nullptr;
}

} // namespace plat
