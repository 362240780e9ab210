#pragma once

#include <string>
#include <string_view>
#include <vector>

// In-app addresses: links to a project, a container, a log ("wqn:\") or a repository folder
// ("wqr:\"). They are text and keep their backslashes.
inline constexpr std::string_view TaskAddressPrefix = "wqn:\\";
inline constexpr std::string_view RepoAddressPrefix = "wqr:\\";

enum TAddressKind : int {
    akNone = 0,
    akTask = 1,
    akRepo = 2,
};

// The first five characters against the two prefixes, letter case ignored.
int GetAddressKind(std::string_view text);
bool IsAppAddress(std::string_view text);
// Kind 1 or 2: the text after the prefix; kind 0: the text unchanged.
std::string StripAddressPrefix(std::string_view text, int kind);

// main + ".P" + project, and main + "." + container.
std::string FormatProjectItem(int mainPrjNo, int prjNo);
std::string FormatContainerItem(int mainPrjNo, int taskNo);

// -1 where the item does not say; a project item has container 0.
struct TTaskAddressItem {
    int MainPrjNo = -1;
    int PrjNo = -1;
    int TaskNo = -1;
};

// False when a part is not a number; an item without "." succeeds with everything -1.
bool ParseTaskAddressItem(std::string_view item, TTaskAddressItem& result);

// The container item when the container number is not 0, else the project item.
std::string BuildTaskAddress(int mainPrjNo, int prjNo, int taskNo);
std::string BuildRepoAddressRoot(int mainPrjNo, int prjNo);
// The path is already percent-encoded by the caller.
std::string BuildRepoAddress(int mainPrjNo, int prjNo, std::string_view encodedPath);

// An address taken apart for opening. A text without a known prefix is read as "wqn:\".
struct TAppAddress {
    int Kind = akTask;
    bool ItemValid = false;
    TTaskAddressItem Item;
    // Container scheme: the log to select, -1 none.
    int LogNo = -1;
    // Repository scheme: the folder path below the root, top folder first.
    std::vector<std::string> Folders;
};

TAppAddress ParseAppAddress(std::string_view text);
