#pragma once

#include "client/repository/srcRepoUI.h"

#include <optional>
#include <string>
#include <string_view>

// The file rights of a server directory for the signed-in user. With CR only an own
// container prefix of an open container allows it; without, MF or WF on an own file to
// change one, and AF to add one.
bool MayChangeServerFile(const TRepoUIProc& ui, const TRepoDirInfo& dir, const TRepoFileInfo& file);
bool MayAddServerFile(const TRepoUIProc& ui, const TRepoDirInfo& dir, std::string_view name);

// "Sorry, You do not have %s Permission : (%s)".
std::string NoFilePermissionText(const std::string& codes, const std::string& dirName);

// The temporary copy of a server file for a comparison: folder + name + "." + n + ".tmp"
// with the smallest n from 0 that is free; nothing for a name that is not one plain
// file-name component.
std::optional<std::string> DiffCopyPath(const std::string& folder, const std::string& name);
