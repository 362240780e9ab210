#pragma once

#include "foundation/MessengerTree.h"
#include "foundation/NumberIndex.h"
#include "platform/ui/TreeAdapter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// The people trees' items get their captions and pictures through the tree adapter; every
// tree installs it before it makes an item.
void InstallMessengerItemHooks();

// Adds a group's node under parent (none: at the top) and keeps the group in groups.
QTreeWidgetItem* AddGroupNode(plat::TreeAdapter& tree, QTreeWidgetItem* parent,
    std::unique_ptr<TMessengerGroup> group, std::vector<std::unique_ptr<TMessengerGroup>>& groups);
// Groups before users before contacts; groups by name, the others by caption, in natural
// order.
int CompareMessengerNodes(const QTreeWidgetItem& a, const QTreeWidgetItem& b);

// The organisation user tree ("Users.dat"): every user filed under groups, with presence.
class TMessengerTree {
public:
    explicit TMessengerTree(QTreeWidget& view);
    virtual ~TMessengerTree();
    TMessengerTree(const TMessengerTree&) = delete;
    TMessengerTree& operator=(const TMessengerTree&) = delete;

    void LoadFromFile(const std::string& path);
    void LoadFromStream(TStreamData& record);
    void Clear();

    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, std::unique_ptr<TMessengerNode> item);
    QTreeWidgetItem* AddGroup(QTreeWidgetItem* parent, std::unique_ptr<TMessengerGroup> group);
    // Only under a group node; elsewhere the user is dropped and nothing is returned.
    QTreeWidgetItem* AddUser(QTreeWidgetItem* parent, std::unique_ptr<TMessengerUser> user);

    int UserCount() const { return static_cast<int>(users_.size()); }
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    TMessengerUser* GetUser(int index) const;
    TMessengerGroup* GetGroup(int index) const;
    // From the start index on; -1 when none or when the start lies outside the list.
    int IndexOfUser(int32_t userNo, int start = 0) const;
    TMessengerUser* FindUser(int32_t userNo, int start = 0) const;
    // The user's index, -1 when there is none.
    int SetUserStatus(int32_t userNo, uint8_t state);

    uint8_t CaptionMode() const { return captionMode_; }
    void SetCaptionMode(uint8_t mode);
    void RecountGroups();

    plat::TreeAdapter& Tree() { return tree_; }

private:
    static TMessengerGroup* GroupOfItem(const QTreeWidgetItem* item);
    // Contacts must not keep users that are gone.
    void UnlinkContacts();

    plat::TreeAdapter tree_;
    std::vector<std::unique_ptr<TMessengerGroup>> groups_;
    std::vector<std::unique_ptr<TMessengerUser>> users_;
    // Each user number's first index: a presence push finds its user at once in a large
    // organisation.
    TNumberIndex<int> firstIndex_;
    uint8_t captionMode_ = cmName;
};

// The object an item of a people tree shows.
TMessengerNode* MessengerNodeOf(const QTreeWidgetItem* item);
// Shows a group row open or closed as it expands or collapses; other rows keep theirs.
void SetGroupImage(QTreeWidgetItem& item, int image);
