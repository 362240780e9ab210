#pragma once

#include "foundation/Unit_Strm.h"
#include "platform/ui/FormScale.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>

// A saved window rectangle; "Position.cfg" keeps it as left, top, width and height under
// keys that say RIGHT and BOTTOM.
struct TSavedRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    // All four 0 means that none was saved.
    bool IsSaved() const { return Left != 0 || Top != 0 || Width != 0 || Height != 0; }
    TSavedRect Or(const TSavedRect& fallback) const { return IsSaved() ? *this : fallback; }
    friend bool operator==(const TSavedRect&, const TSavedRect&) = default;
};

// What a saved value stands for, which says the values it may take.
enum class TSavedKind { Coordinate, Size };

// How a key's default follows the font the windows lay their text out in: as a width, as a
// height, or not at all.
enum class TDefaultScale { Fixed, Width, Height };

// The farthest a saved place or size can reach: the window system keeps both in 16 bits, so
// a value beyond lies on no screen and was torn (a flipped bit, a damaged file).
inline constexpr int32_t MaxSavedExtent = 32767;

// The value as read or as written: a coordinate within the extent either way, a size from 0
// up to it; anything else gives the key's default.
int32_t SaneSavedValue(TSavedKind kind, int32_t value, int32_t fallback);

// Window rectangles, pane sizes, collapsed panes and list column widths ("Position.cfg").
// Windows copy their geometry in when they close and read it back when they open.
class TPositionConfig {
public:
    TPositionConfig() = default;
    virtual ~TPositionConfig() = default;

    // A missing file reads as an empty record: every value its default.
    void LoadFromFile(const std::string& path);
    // Every key by name with its default (also for a value no screen can hold), then
    // DetailDocked.
    void ReadFromStream(TStreamData& data);
    // The caller forces the folder first. Only sane values are written: a torn one that no
    // window replaced goes back as its default.
    bool SaveToFile(const std::string& path) const;
    void WriteToStream(TStreamData& data) const;

    // "LCW_FILE" ... "LCW_USER" for columns 0-6; empty outside.
    static std::string LogColumnKey(int index);

    // The defaults of the sizes of controls that hold text are the form font's pixels: those
    // that the file read last did not hold become pixels of the font the windows lay their
    // text out in. A size from the file is the person's own and stays; the Owner column, the
    // columns of an image alone and the rectangles (whose defaults the windows give) keep
    // theirs. Once, after the file is read.
    void ScaleDefaults(const plat::FormScale& scale);

    int32_t TaskCateWidth = 0;
    int32_t TaskCateHeight = 0;
    TSavedRect PrjToolRect;
    int32_t TreeColumnWidth = 0;
    int32_t TaskLogsHeight = 0;
    bool TaskLogsList = false;
    int32_t LogsAttachWidth = 0;
    bool LogsAttachList = false;
    int32_t RepoSvrHeight = 0;
    TSavedRect DetailRect;
    TSavedRect MainRect;
    bool BuddyVisible = false;
    int32_t BuddyWidth = 0;
    bool MemoVisible = false;
    int32_t MemoHeight = 0;
    std::array<int32_t, 7> LogColumnWidths {};
    std::array<int32_t, 2> PrjColumnWidths {};
    std::array<int32_t, 6> RepoFileColumnWidths {};
    std::array<int32_t, 5> QueueColumnWidths {};
    // The saved detail window sat right against the saved task-tree window with the same
    // top and height; not stored.
    bool DetailDocked = false;

private:
    template <class Self, class Visitor> static void VisitKeys(Self& self, Visitor&& visit);

    std::set<std::string> savedKeys_;
};
