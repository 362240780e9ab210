#pragma once

#include <QHash>
#include <QIcon>
#include <QMetaObject>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QTreeWidgetItem;

namespace plat {

// Stands in for the form library's tree view with per-node data: every item carries the
// object it shows (and the object is found from the item and the item from the object),
// its caption as code-page bytes and its image numbers. Items are created and deleted only
// through the adapter, so the two-way link never dangles; the adapter's end empties the view.
// In a view of rows of one height a new caption or picture repaints its own row, and only
// while the row is in sight. GUI thread only.
class TreeAdapter {
public:
    // Negative, 0 or positive, as the view's compare event.
    using Compare = std::function<int(const QTreeWidgetItem&, const QTreeWidgetItem&)>;
    using ItemEvent = std::function<void(QTreeWidgetItem&)>;
    using ImageSource = std::function<QIcon(int)>;

    explicit TreeAdapter(QTreeWidget& view);
    ~TreeAdapter();
    TreeAdapter(const TreeAdapter&) = delete;
    TreeAdapter& operator=(const TreeAdapter&) = delete;

    QTreeWidget& view() const { return *view_; }

    // A new item under parent (nullptr: the top level), first or last, linked to object.
    QTreeWidgetItem* addItem(QTreeWidgetItem* parent, void* object, bool asFirst = false);
    // Deletes the item with everything below it; visit sees each linked object first.
    void deleteItem(QTreeWidgetItem* item, const std::function<void(void*)>& visit = {});
    // Empties the view and selects nothing.
    void clear();

    static void* object(const QTreeWidgetItem* item);
    template <class T> static T* objectAs(const QTreeWidgetItem* item) {
        return static_cast<T*>(object(item));
    }
    QTreeWidgetItem* item(const void* object) const;

    // The caption is kept as bytes and shown through the code page, as plain text.
    static void setText(QTreeWidgetItem& item, std::string_view bytes);
    static std::string text(const QTreeWidgetItem& item);
    // -1 is no image.
    static void setImages(QTreeWidgetItem& item, int image, int selectedImage);
    static int image(const QTreeWidgetItem& item);
    static int selectedImage(const QTreeWidgetItem& item);

    // Paints the image numbers (for example from an image list); none: no icons.
    void setImageSource(ImageSource source);
    const ImageSource& imageSource() const { return imageSource_; }
    void setCompare(Compare compare) { compare_ = std::move(compare); }
    void setOnExpanded(ItemEvent handler) { onExpanded_ = std::move(handler); }
    void setOnCollapsed(ItemEvent handler) { onCollapsed_ = std::move(handler); }

    // Sorts every level with the compare (stable), keeping what is expanded.
    void sortAll();

    // Nested update bracket: painting is off until the outermost end.
    void beginUpdate();
    void endUpdate();

    // The item's parent's children (or the top level) in order.
    static std::vector<QTreeWidgetItem*> children(QTreeWidget& view, QTreeWidgetItem* parent);

private:
    class Item;
    class RowsWatch;
    void repaintIcon(QTreeWidgetItem& item) const;
    // Of the view's font now, found once per font.
    bool digitsOfOneWidth(const QTreeWidget& view);
    // Runs a change of the item's caption or picture; keepsSize() tells whether the row stays
    // as high and gets no wider, asked only when the answer matters.
    template <class KeepsSize, class Change>
    void changeRow(QTreeWidgetItem& item, const KeepsSize& keepsSize, const Change& change) const;

    QPointer<QTreeWidget> view_;
    QHash<const void*, QTreeWidgetItem*> items_;
    Compare compare_;
    ItemEvent onExpanded_;
    ItemEvent onCollapsed_;
    ImageSource imageSource_;
    int updateDepth_ = 0;
    QMetaObject::Connection expandedConnection_;
    QMetaObject::Connection collapsedConnection_;
    // Rows came, went or moved since the view last painted: it may not have laid them out.
    bool rowsChanged_ = true;
    // Counts the view's font changes: a caption's kept width holds for the font it was
    // measured in.
    int font_ = 0;
    int digitsFont_ = -1;
    bool digitsOneWidth_ = false;
    std::unique_ptr<QObject> rowsWatch_;
};

// Keeps a tree's update bracket open for a scope.
class TreeUpdateBracket {
public:
    explicit TreeUpdateBracket(TreeAdapter& tree)
        : tree_(tree) {
        tree_.beginUpdate();
    }
    ~TreeUpdateBracket() { tree_.endUpdate(); }
    TreeUpdateBracket(const TreeUpdateBracket&) = delete;
    TreeUpdateBracket& operator=(const TreeUpdateBracket&) = delete;

private:
    TreeAdapter& tree_;
};

} // namespace plat
