#pragma once

#include "document/RVFontInfo.h"
#include "document/RVListInfo.h"
#include "document/RVParaInfo.h"

#include <string>

// The style sheet of a view: its numbered text, paragraph and list styles.
class TRVStyle {
public:
    TFontInfos TextStyles;
    TParaInfos ParaStyles;
    TRVListInfos ListStyles;
    // The component name written before each style collection (never read back).
    std::string Name = "RVStyle1";
    // The code page of text styles with the default character set; 0 is the system's.
    int DefCodePage = 0;
};
