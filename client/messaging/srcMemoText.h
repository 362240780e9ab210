#pragma once

#include "client/messaging/srcMemo.h"

#include <cstdint>
#include <string>

// The text of a memo as it travels and is cached: its lines, each followed by CR LF.
// The text box's form joins the lines with '\n'.
std::string MemoTextToLines(const std::string& text);
std::string MemoLinesToText(const std::string& lines);

// The cache file of a memo: the memo folder followed by its number.
std::string MemoTextPath(const std::string& folder, int32_t memoNo);

// Writes "UNO", "ID", "DATE" (the memo's date) and "TEXT" (the lines) into the memo's cache
// file, readable by the user alone, creating the folder when missing.
bool SaveMemoText(const std::string& folder, const TMemoHeadData& memo, const std::string& text,
    const std::string& userId, int32_t userNo);
// False when there is no cache. A cache of another user number, another user ID (letter
// case ignored) or another date is deleted, and false. Otherwise text becomes its text.
bool LoadMemoText(const std::string& folder, const TMemoHeadData& memo, std::string& text,
    const std::string& userId, int32_t userNo);

// Deletes every regular file of the memo folder whose name is not the decimal number of a
// memo of the list; folders and links stay.
void DeleteStrayTexts(const std::string& folder, const TMemoList& memos);
