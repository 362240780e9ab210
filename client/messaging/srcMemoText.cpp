/*
 * Converts memo text between the text box's form and the CR LF form of the cache, and keeps one
 * cache file per memo in a folder. Saving and loading share the path made from the memo's number
 * and the same four tagged fields, so a change to a tag or its type must be made on both sides. A
 * cache is used only when its user number, user ID and date all match; otherwise loading removes
 * it. The stray sweep never opens a file: it judges by name against the memo list.
 */
#include "client/messaging/srcMemoText.h"

#include "foundation/StateFile.h"
#include "foundation/Unit_FileDir.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The whole name must be digits that fit an int32_t: "12" gives 12, while "12.tmp", "-3", an empty
// name and a number that overflows give nothing.
std::optional<int32_t> DecimalName(const std::string& name) {
    int32_t value = 0;
    const char* end = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data(), end, value);
    if (name.empty() || ec != std::errc() || ptr != end || name[0] == '-' || name[0] == '+') {
        return std::nullopt;
    }
    return value;
}

// The sizes are compared first because std::equal reads b for as long as a lasts. The unsigned
// char parameters keep bytes above 127 from reaching std::tolower as negative values.
bool SameIdIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// A new cache is made readable by the user alone; the atomic write keeps the mode.
void CreatePrivate(const std::string& path) {
    // O_EXCL makes the open fail when the file exists, so an existing cache keeps its content and
    // mode. That failure is ignored, and the result of the save comes from SaveStateFile alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
}

} // namespace

std::string MemoTextToLines(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    // Each pass takes one line and drops a CR it already ends with, so CR LF input is not doubled.
    // "a\nb" becomes "a\r\nb\r\n", and "a\n" becomes "a\r\n\r\n", because the empty line after the
    // last '\n' counts too.
    std::string lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines += line + "\r\n";
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

std::string MemoLinesToText(const std::string& lines) {
    std::string text;
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        size_t next = end == std::string::npos ? lines.size() : end + 1;
        if (end == std::string::npos) {
            end = lines.size();
        }
        if (end > start && lines[end - 1] == '\r') {
            --end;
        }
        // Testing start as well as text keeps leading empty lines: "\r\nb\r\n" has added nothing
        // to text when the second line begins at 2, yet must give "\nb".
        if (!text.empty() || start > 0) {
            text += '\n';
        }
        text += lines.substr(start, end - start);
        start = next;
    }
    return text;
}

std::string MemoTextPath(const std::string& folder, int32_t memoNo) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path + std::to_string(memoNo);
}

bool SaveMemoText(const std::string& folder, const TMemoHeadData& memo, const std::string& text,
    const std::string& userId, int32_t userNo) {
    if (folder.empty()) {
        return false;
    }
    if (!ForceFolders(folder)) {
        // errno has to be read before another call can change it.
        LogUnsavedStateFile(folder, std::strerror(errno));
        return false;
    }
    TStreamData record;
    record.WriteIntegerByName(userNo, "UNO");
    record.WriteStringByName(userId, "ID");
    record.WriteDateTimeByName(memo.Date, "DATE");
    plat::MemoryStream bytes(MemoTextToLines(text));
    record.WriteStreamByName(bytes, "TEXT");
    const std::string path = MemoTextPath(folder, memo.MemoNo);
    CreatePrivate(path);
    return SaveStateFile(record, path);
}

bool LoadMemoText(const std::string& folder, const TMemoHeadData& memo, std::string& text,
    const std::string& userId, int32_t userNo) {
    const std::string path = MemoTextPath(folder, memo.MemoNo);
    std::error_code error;
    if (folder.empty()) {
        return false;
    }
    // A link is not followed; whatever stands in the way is a miss, and said.
    const fs::file_status status = fs::symlink_status(path, error);
    if (!fs::is_regular_file(status)) {
        if (fs::exists(status)) {
            LogUnusableStateFile(
                path, fs::is_directory(status) ? std::strerror(EISDIR) : "not a file");
        }
        return false;
    }
    TStreamData record;
    // The date is in days, so 0.5 / 86400.0 is half a second, which absorbs rounding in the stored
    // double. The default of -1 stands in for a missing date.
    const bool fits = LoadStateFile(record, path) && record.ReadIntegerByName("UNO", 0) == userNo
        && SameIdIgnoringCase(record.ReadStringByName("ID"), userId)
        && std::abs(record.ReadDateTimeByName("DATE", -1) - memo.Date) < 0.5 / 86400.0;
    plat::MemoryStream bytes;
    // A file that cannot be loaded or has no "TEXT" is removed as well, and text keeps what the
    // caller had in it.
    if (!fits || !record.ReadStreamByName(bytes, "TEXT")) {
        fs::remove(path, error);
        return false;
    }
    text = MemoLinesToText(bytes.Bytes());
    return true;
}

// The folder must hold nothing but memo caches, since a regular file such as "notes.txt" has no
// memo number and is deleted. An empty list deletes all regular files there.
void DeleteStrayTexts(const std::string& folder, const TMemoList& memos) {
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) {
        return;
    }
    // Paths are gathered first and removed afterwards, so the folder does not change while it is
    // being iterated.
    std::vector<fs::path> stray;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        // is_regular_file follows links, so a link to a file needs the separate test to be left
        // alone.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) {
            continue;
        }
        const auto no = DecimalName(entry.path().filename().string());
        const bool known = no && std::any_of(memos.begin(), memos.end(),
            [no](const std::unique_ptr<TMemoHead>& memo) { return memo->MemoNo == *no; });
        if (!known) {
            stray.push_back(entry.path());
        }
    }
    for (const fs::path& path : stray) {
        fs::remove(path, error);
    }
}
