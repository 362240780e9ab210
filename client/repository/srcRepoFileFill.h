#pragma once

#include "client/repository/srcRepoFileList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TRepoDirInfo;
class TRepoFilterProc;

// The order a file list sorts in.
struct TFileListOrder {
    int Column = 1;
    bool Ascending = true;
};

// One file list's rows as the filter lets them through, prefixes first, sorted; and what its
// labels say of them.
struct TFileListFill {
    std::vector<TRepoFileRow> Rows;
    int64_t TotalBytes = 0;
    // NAME + " (" + owner ID + ")"; none for no directory or one without a file list.
    std::optional<std::string> DirCaption;
};

struct TFileListsFill {
    TFileListFill Server;
    TFileListFill Local;
};

// The rows of both lists of a pair (either directory may be none). It reads the two
// directories and the filter only, so any thread may make it while no other reads or
// changes them; a big local list sorts beside the server's.
TFileListsFill MakeFileListsFill(TRepoDirInfo* server, TRepoDirInfo* local, TRepoFilterProc& filter,
    TFileListOrder serverOrder, TFileListOrder localOrder);
