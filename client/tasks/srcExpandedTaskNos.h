#pragma once

#include "client/tasks/srcTaskTreeNodes.h"

#include <cstdint>
#include <string>
#include <vector>

class TStreamData;

// Which containers of a project the user had expanded, and which one was selected, from
// one run to the next: one file per user's project in the main project's folder.
class TExpandedTaskNos {
public:
    TExpandedTaskNos(int32_t userNo, int32_t prjNo, int32_t mainPrjNo, std::string path);
    // Saves.
    ~TExpandedTaskNos();
    TExpandedTaskNos(const TExpandedTaskNos&) = delete;
    TExpandedTaskNos& operator=(const TExpandedTaskNos&) = delete;

    // The first call reads the file instead. An empty tree (a load that failed) is not
    // taken, so the state of the last good load stays.
    void Capture(const TTaskFullTree& tree);
    // Right after a build: the listed nodes are expanded, or without a state the first node
    // with everything below it.
    void Restore(TTaskFullTree& tree);
    // Another user's or project's file counts as none.
    bool LoadFromFile();
    // The file's record; false for another user's or project's.
    bool LoadFromRecord(TStreamData& file);
    bool SaveToFile() const;
    void Clear() { items_.clear(); }
    int32_t GetItem(int index) const { return items_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(items_.size()); }
    void CollectExpanded(const TTaskFullTree& tree);

    const std::string& Path() const { return path_; }
    int32_t MainPrjNo() const { return mainPrjNo_; }
    // 0 on creation, -1 when nothing was selected at the last capture.
    int32_t SelNo = 0;
    bool HasState = false;

private:
    bool firstUse_ = true;
    int32_t userNo_;
    int32_t prjNo_;
    int32_t mainPrjNo_;
    std::string path_;
    std::vector<int32_t> items_;
};
