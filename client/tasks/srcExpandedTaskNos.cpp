#include "client/tasks/srcExpandedTaskNos.h"

#include "foundation/StateFile.h"
#include "foundation/Unit_Strm.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

TExpandedTaskNos::TExpandedTaskNos(
    int32_t userNo, int32_t prjNo, int32_t mainPrjNo, std::string path)
    : userNo_(userNo)
    , prjNo_(prjNo)
    , mainPrjNo_(mainPrjNo)
    , path_(std::move(path)) { }

TExpandedTaskNos::~TExpandedTaskNos() {
    SaveToFile();
}

void TExpandedTaskNos::Capture(const TTaskFullTree& tree) {
    if (firstUse_) {
        HasState = LoadFromFile();
        firstUse_ = false;
        return;
    }
    if (tree.IsEmpty()) {
        return;
    }
    CollectExpanded(tree);
    SelNo = -1;
    tree.ForEach([&](TTaskFullNode* n) {
        if (n->Selected && n->Record()) {
            SelNo = n->Record()->No;
        }
        return SelNo == -1;
    });
    HasState = true;
}

void TExpandedTaskNos::CollectExpanded(const TTaskFullTree& tree) {
    items_.clear();
    tree.ForEach([&](TTaskFullNode* n) {
        if (n->Expanded && n->Record()) {
            items_.push_back(n->Record()->No);
        }
        return true;
    });
}

void TExpandedTaskNos::Restore(TTaskFullTree& tree) {
    if (!HasState) {
        if (TTaskFullNode* first = tree.FirstRoot()) {
            first->Expanded = true;
            for (TTaskFullNode* n = first->FirstChild(); n && n != first->NextSibling();
                 n = NextNodeInTreeOrder(n)) {
                n->Expanded = true;
            }
        }
        return;
    }
    // Each listed number expands one node and is used up.
    std::unordered_map<int32_t, int> left;
    for (int32_t no : items_) {
        ++left[no];
    }
    std::size_t remaining = items_.size();
    tree.ForEach([&](TTaskFullNode* n) {
        if (n->Record()) {
            if (auto it = left.find(n->Record()->No); it != left.end() && it->second > 0) {
                n->Expanded = true;
                --it->second;
                --remaining;
            }
        }
        return remaining > 0;
    });
    items_.erase(std::remove_if(items_.begin(), items_.end(),
                     [&](int32_t no) {
                         auto it = left.find(no);
                         return it == left.end() || it->second == 0;
                     }),
        items_.end());
}

bool TExpandedTaskNos::LoadFromFile() {
    items_.clear();
    TStreamData file;
    if (!LoadStateFile(file, path_)) {
        items_.push_back(0);
        return false;
    }
    return LoadFromRecord(file);
}

bool TExpandedTaskNos::LoadFromRecord(TStreamData& file) {
    items_.clear();
    file.Rewind();
    if (file.ReadIntegerByName("USER_NO") != userNo_
        || file.ReadIntegerByName("PRJ_NO") != prjNo_) {
        return false;
    }
    SelNo = file.ReadIntegerByName("SEL_NO");
    ReadCountedEntries(
        file, file.ReadIntegerByName("CNT"), [&] { return file.ReadInteger(); },
        [&](int32_t no) { items_.push_back(no); });
    return true;
}

bool TExpandedTaskNos::SaveToFile() const {
    if (path_.empty()) {
        return false;
    }
    TStreamData file;
    file.WriteIntegerByName(userNo_, "USER_NO");
    file.WriteIntegerByName(prjNo_, "PRJ_NO");
    file.WriteIntegerByName(SelNo, "SEL_NO");
    file.WriteIntegerByName(static_cast<int32_t>(items_.size()), "CNT");
    for (int32_t no : items_) {
        file.WriteInteger(no);
    }
    return file.SaveToFile(path_);
}
