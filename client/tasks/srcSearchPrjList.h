#pragma once

#include "foundation/srcPrjData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSockThread;
class TStreamData;

// A project a search window may search in.
class TSearchPrjData : public TPrjData {
public:
    bool Selected = false;
};

// Every project a search window may search in, unpaged; refilled by each reload of the window.
class TSearchPrjList {
public:
    // Worker body: (11,1) on the thread's server. Administrators ask for every project; other
    // users for the projects their favourites link to (numbers joined with ","), and without
    // any nothing is asked and the list stays empty. The values are taken on the GUI thread.
    void Load(TSockThread* thread, bool admin, const std::string& linkedProjectNumbers);

    void Clear() { items_.clear(); }
    void Add(std::unique_ptr<TSearchPrjData> item) { items_.push_back(std::move(item)); }
    int Count() const { return static_cast<int>(items_.size()); }
    TSearchPrjData* GetItem(int index) const;
    int SelectedCount() const;
    void SetAllSelected(bool value);
    void SelectAll() { SetAllSelected(true); }
    // The first with that number; none without.
    TSearchPrjData* FindByProjectNo(int32_t prjNo) const;

private:
    std::vector<std::unique_ptr<TSearchPrjData>> items_;
};

// The (11,1) parameters.
void WriteSearchProjectsRequest(TStreamData& params, bool admin, const std::string& linkedNumbers);
// The records of a status-1 reply; false when "TOTAL" counts more than it holds.
bool ReadSearchProjectsReply(TStreamData& reply, TSearchPrjList& list);
