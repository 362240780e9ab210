/*
 * Builds the rows, byte total and caption for a server and a local file list in one pass. Each
 * directory's entries go through the filter first, then the two row sets are sorted, on two
 * threads when both are large. The result is returned once both sorts have ended.
 */
#include "client/repository/srcRepoFileFill.h"

#include "client/repository/srcRepoClientData.h"
#include "client/repository/srcRepoFilter.h"

#include <future>

namespace {

TFileListFill MakeFill(TRepoDirInfo* dir, TRepoFilterProc& filter) {
    TFileListFill fill;
    if (!dir || !dir->HasFileList()) {
        return fill;
    }
    TRepoFileList& list = dir->GetFileList();
    fill.Rows.reserve(static_cast<size_t>(list.PrefixCount() + list.FileCount()));
    for (int i = 0; i < list.PrefixCount(); ++i) {
        if (filter.MatchPrefix(*list.GetPrefix(i))) {
            // A row is {File, Prefix} and gets one handle here, the other staying empty; that is
            // how later code tells the two kinds apart.
            fill.Rows.push_back({ {}, list.GetPrefixHandle(i) });
        }
    }
    for (int i = 0; i < list.FileCount(); ++i) {
        if (filter.MatchFile(*list.GetFile(i))) {
            fill.Rows.push_back({ list.GetFileHandle(i), {} });
            fill.TotalBytes += list.GetFile(i)->Size;
        }
    }
    fill.DirCaption = dir->Name + " (" + dir->OwnerID + ")";
    return fill;
}

} // namespace

TFileListsFill MakeFileListsFill(TRepoDirInfo* server, TRepoDirInfo* local, TRepoFilterProc& filter,
    TFileListOrder serverOrder, TFileListOrder localOrder) {
    // Below this a thread of its own costs more than the sort it takes.
    constexpr size_t SideBySideRows = 20000;
    // Both sides are filtered one after the other on this thread, since they share one filter
    // object.
    TFileListsFill fill { MakeFill(server, filter), MakeFill(local, filter) };
    std::vector<TRepoFileRow>& serverRows = fill.Server.Rows;
    std::vector<TRepoFileRow>& localRows = fill.Local.Rows;
    // The two sorts touch only their own rows' entries. The local one never waits on this
    // thread, so taking it cannot hang.
    std::future<void> localSort;
    // Both lists must be large: 50000 local rows beside 300 server rows are sorted in turn.
    if (localRows.size() >= SideBySideRows && serverRows.size() >= SideBySideRows) {
        localSort = std::async(std::launch::async, [&localRows, localOrder] {
            SortFileRows(localRows, localOrder.Column, localOrder.Ascending);
        });
    } else {
        SortFileRows(localRows, localOrder.Column, localOrder.Ascending);
    }
    SortFileRows(serverRows, serverOrder.Column, serverOrder.Ascending);
    if (localSort.valid()) {
        // Waits for the sort and rethrows what it threw.
        localSort.get();
    }
    return fill;
}
