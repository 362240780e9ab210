/*
 * Keeps a directory tree in which each list of siblings owns its nodes, and each node knows that
 * list and its own position in it. A step to the next or previous sibling is thus a lookup rather
 * than a search, but a removal has to renumber the nodes that stay. Roots sit in the tree's own
 * list and have no parent.
 */
#include "client/repository/srcRepoTree.h"

TRepoDirNode::TRepoDirNode(std::unique_ptr<TRepoDirInfo> record)
    : record_(std::move(record)) {
    record_->FullNode = this;
}

TRepoDirNode::~TRepoDirNode() {
    Children pending = std::move(children_);
    // A node hands its children over before it dies, so its own destructor finds an empty list and
    // the calls do not nest with the tree's depth.
    while (!pending.empty()) {
        std::unique_ptr<TRepoDirNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->children_) {
            pending.push_back(std::move(c));
        }
        n->children_.clear();
    }
}

TRepoDirNode* TRepoDirNode::NextSibling() const {
    return siblings_ && index_ + 1 < siblings_->size() ? (*siblings_)[index_ + 1].get() : nullptr;
}

TRepoDirNode* TRepoDirNode::PrevSibling() const {
    return siblings_ && index_ > 0 ? (*siblings_)[index_ - 1].get() : nullptr;
}

int TRepoDirNode::Level() const {
    int level = 0;
    for (TRepoDirNode* p = parent_; p; p = p->parent_) {
        ++level;
    }
    return level;
}

TRepoDirNode* TRepoDirNode::AddChild(std::unique_ptr<TRepoDirInfo> record) {
    auto node = std::make_unique<TRepoDirNode>(std::move(record));
    node->parent_ = this;
    node->siblings_ = &children_;
    node->index_ = children_.size();
    children_.push_back(std::move(node));
    return children_.back().get();
}

void TRepoDirNode::DeleteChild(TRepoDirNode* child) {
    if (!child || child->parent_ != this) {
        return;
    }
    children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(child->index_));
    reindex();
}

void TRepoDirNode::MoveTo(TRepoDirNode* newParent) {
    if (!newParent || !siblings_ || newParent == parent_) {
        return;
    }
    Children& from = *siblings_;
    // self keeps the node alive between the two lists. The erase still needs the old index_, so
    // the new place is set afterwards; of three siblings, taking out number 1 brings number 2 down
    // to 1.
    std::unique_ptr<TRepoDirNode> self = std::move(from[index_]);
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(index_));
    for (size_t i = 0; i < from.size(); ++i) {
        from[i]->index_ = i;
    }
    parent_ = newParent;
    siblings_ = &newParent->children_;
    index_ = newParent->children_.size();
    newParent->children_.push_back(std::move(self));
}

void TRepoDirNode::reindex() {
    for (size_t i = 0; i < children_.size(); ++i) {
        children_[i]->index_ = i;
        children_[i]->siblings_ = &children_;
    }
}

TRepoDirNode* TRepoDirTree::AddRoot(std::unique_ptr<TRepoDirInfo> record) {
    auto node = std::make_unique<TRepoDirNode>(std::move(record));
    node->siblings_ = &roots_;
    node->index_ = roots_.size();
    roots_.push_back(std::move(node));
    return roots_.back().get();
}

void TRepoDirTree::DeleteRoot(TRepoDirNode* root) {
    // The position means something only in the list that holds the node, so a node of another list
    // must not get as far as the erase.
    if (!root || root->parent_ || root->siblings_ != &roots_) {
        return;
    }
    roots_.erase(roots_.begin() + static_cast<std::ptrdiff_t>(root->index_));
    for (size_t i = 0; i < roots_.size(); ++i) {
        roots_[i]->index_ = i;
    }
}

TRepoDirNode* TRepoDirTree::LastNode() const {
    TRepoDirNode* n = roots_.empty() ? nullptr : roots_.back().get();
    while (n && n->LastChild()) {
        n = n->LastChild();
    }
    return n;
}
