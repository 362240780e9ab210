#pragma once

// The main window's rules that need no window: reading an address for opening, the order
// of the opened windows and their tab captions.
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An address taken apart as the main window opens it: its scheme (1 task, 2 repository,
// 0 none) and its "\"-separated parts, empty ones dropped; all but task addresses are
// percent-decoded first.
struct TNavigateAddress {
    int Kind = 0;
    std::vector<std::string> Parts;
};
TNavigateAddress SplitNavigateAddress(std::string_view address);

// What a task address names. PrjNo is -1 for the container form (its project is looked
// up); LogNo is -1 unless there are exactly two parts.
struct TTaskTarget {
    int32_t MainPrjNo = -1;
    int32_t PrjNo = -1;
    int32_t TaskNo = -1;
    int32_t LogNo = -1;
};
// Nothing when the parts do not name a target: no parts, a number that does not convert,
// or a log part that is not a number.
std::optional<TTaskTarget> ReadTaskTarget(const std::vector<std::string>& parts);
// The project a repository address names; nothing when its first part is not the
// project form.
std::optional<int32_t> ReadRepositoryProject(const std::vector<std::string>& parts);

// Where a window of the kind goes among the opened windows of the kinds given (list
// order): the coordination window first, search windows after the last window that is
// not a project window, project windows last.
int DetailViewInsertIndex(const std::vector<int>& kinds, int kind);
// The tab of the opened window at the position (from 0) in the strip: project windows
// " <caption> (n) ", the others " (n) ", n from 1.
QString DetailTabCaption(int kind, const QString& ctrlCaption, int index);
// After closing the window at the position: the one that moved into its place, else the
// one before it; -1 when none is left.
int DetailViewAfterClose(int closedIndex, int countLeft);

// The contact pane's width: wide enough for its names (their width, frame included) and
// never narrower than the user left it, but never past half the body's width, so that a
// narrowed window keeps room for the console.
int ContactPaneWidth(int current, int names, int bodyWidth);
