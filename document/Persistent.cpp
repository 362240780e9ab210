/*
 * Builds the class descriptions that the property stream consults and implements deep copying for
 * collections. Each description flattens its base's property list into its own, so a lookup never
 * has to walk up the parents.
 */
#include "document/Persistent.h"

#include "document/IdentTables.h"

#include <algorithm>

// Keeps pointers into own, so that table must outlive the description. The parent's list is copied
// now, hence the parent must be complete first. With base A, B and own b, C the result is A, b, C:
// a redeclared property keeps the base's position.
TClassInfo::TClassInfo(
    std::string_view name, const TClassInfo* parent, std::span<const TPropInfo> own)
    : name_(name)
    , parent_(parent) {
    if (parent_ != nullptr) {
        props_.assign(parent_->props_.begin(), parent_->props_.end());
    }
    for (const TPropInfo& p : own) {
        const auto same = std::find_if(props_.begin(), props_.end(),
            [&p](const TPropInfo* q) { return SameTextAscii(q->Name, p.Name); });
        if (same != props_.end()) {
            *same = &p;
        } else {
            props_.push_back(&p);
        }
    }
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
    const auto it = std::find_if(props_.begin(), props_.end(),
        [name](const TPropInfo* p) { return SameTextAscii(p->Name, name); });
    return it == props_.end() ? nullptr : *it;
}

const TClassInfo& TPersistent::StaticClassInfo() {
    // Built on first call; derived descriptions call this function for their parent, which settles
    // the construction order.
    static const TClassInfo info("TPersistent", nullptr, {});
    return info;
}

const TClassInfo& TCollectionItem::StaticClassInfo() {
    static const TClassInfo info("TCollectionItem", &TPersistent::StaticClassInfo(), {});
    return info;
}

const TClassInfo& TCollection::StaticClassInfo() {
    static const TClassInfo info("TCollection", &TPersistent::StaticClassInfo(), {});
    return info;
}

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo info("TComponent", &TPersistent::StaticClassInfo(), {});
    return info;
}

TCollection::TCollection(const TCollection& other)
    : TPersistent(other) {
    *this = other;
}

TCollection& TCollection::operator=(const TCollection& other) {
    if (this != &other) {
        // Clones are gathered aside first, so if one throws, the present items stay untouched.
        std::vector<std::unique_ptr<TCollectionItem>> items;
        items.reserve(other.items_.size());
        for (const auto& item : other.items_) {
            items.push_back(item->Clone());
        }
        items_ = std::move(items);
    }
    return *this;
}

TCollectionItem& TCollection::Add() {
    items_.push_back(CreateItem());
    return *items_.back();
}

void TCollection::Append(std::unique_ptr<TCollectionItem> item) {
    items_.push_back(std::move(item));
}
