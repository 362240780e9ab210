#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// A container's (and a project's, and a log priority's) state: states 0-23 are the four
// levels I-IV of the six stages To-Do, Review, Signed I, Signed II, Complete, On Hold
// (level = state div 6, stage = state mod 6); then Not Used, Delete, Finished, None.
constexpr int TaskStateCount = 28;
constexpr int SupportiveIconCount = 27;
// In the container image list the state images come first, the supportive icons after them.
constexpr int SupportiveIconImageBase = TaskStateCount;

enum TTaskState : uint8_t {
    tsNotUsed = 24,
    tsDelete = 25,
    tsFinished = 26,
    tsNone = 27,
};

extern const std::array<std::string_view, TaskStateCount> TaskStateNames;
extern const std::array<std::string_view, SupportiveIconCount> SupportiveIconNames;

// Empty for a value outside the table (states and icons arrive from the server as bytes).
std::string_view GetTaskStateName(int state);
std::string_view GetSupportiveIconName(int icon);

// Sort rank by state: level IV first, then III, II, I, then Finished, None, Not Used,
// Delete; any other value gives def.
int GetTaskStateRank(int state, int def);

// Bit 5 of a property dialog's change bits is the status.
constexpr int StatusChangeBit = 5;
// The status was changed to a stage other than On Hold.
bool IsStateChangedToActive(uint32_t changeBits, int newState);
