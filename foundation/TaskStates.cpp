#include "foundation/TaskStates.h"

const std::array<std::string_view, TaskStateCount> TaskStateNames = {
    "I - To-Do",
    "I - Review",
    "I - Signed I",
    "I - Signed II",
    "I - Complete",
    "I - On Hold",
    "II - To-Do",
    "II - Review",
    "II - Signed I",
    "II - Signed II",
    "II - Complete",
    "II - On Hold",
    "III - To-Do",
    "III - Review",
    "III - Signed I",
    "III - Signed II",
    "III - Complete",
    "III - On Hold",
    "IV - To-Do",
    "IV - Review",
    "IV - Signed I",
    "IV - Signed II",
    "IV - Complete",
    "IV - On Hold",
    "Not Used",
    "Delete",
    "Finished",
    "None",
};

const std::array<std::string_view, SupportiveIconCount> SupportiveIconNames = {
    "Blank",
    "Closed Container",
    "Open Container",
    "Administration",
    "Construction",
    "Communication",
    "Connection",
    "Info",
    "At",
    "Document",
    "Details",
    "Code",
    "Script",
    "Bug",
    "Visual",
    "Impression",
    "Illustration",
    "3D",
    "Animation",
    "Still Camera",
    "Motion Camera",
    "Aural",
    "Sound",
    "Music",
    "Movie",
    "Content",
    "Stop",
};

namespace {

constexpr int StagesPerLevel = 6;
constexpr int OnHoldStage = 5;
constexpr int LevelStateCount = 24;

} // namespace

std::string_view GetTaskStateName(int state) {
    return state >= 0 && state < TaskStateCount ? TaskStateNames[state] : std::string_view {};
}

std::string_view GetSupportiveIconName(int icon) {
    return icon >= 0 && icon < SupportiveIconCount ? SupportiveIconNames[icon]
                                                   : std::string_view {};
}

int GetTaskStateRank(int state, int def) {
    if (state >= 0 && state < LevelStateCount) {
        // Levels IV, III, II, I rank 10, 20, 30, 40 plus the stage.
        static constexpr int levelBase[] = { 40, 30, 20, 10 };
        return levelBase[state / StagesPerLevel] + state % StagesPerLevel;
    }
    switch (state) {
    case tsFinished:
        return 50;
    case tsNone:
        return 51;
    case tsNotUsed:
        return 52;
    case tsDelete:
        return 53;
    default:
        return def;
    }
}

bool IsStateChangedToActive(uint32_t changeBits, int newState) {
    const bool statusChanged = (changeBits >> StatusChangeBit) & 1U;
    return statusChanged && newState >= 0 && newState < LevelStateCount
        && newState % StagesPerLevel != OnHoldStage;
}
