#include "document/RVFReadReport.h"

#include "document/RVData.h"

#include <utility>

std::vector<std::string> RvfReadRepairs(const TRVFReadStatus& status) {
    static const std::pair<uint8_t, const char*> kRepairs[] = {
        { rvfwUnknownPicFmt, "A picture of a kind this program does not know was left out." },
        { rvfwUnknownCtrls, "A control that could not be made was left out." },
        { rvfwConvUnknownStyles,
            "A style the document does not hold was read as the first style." },
        { rvfwConvLargeImageIdx, "An image number beyond its list was read as the first image." },
        { rvfwConvFromUnicode,
            "Text was converted to its style's code page, which may not hold every letter." },
        { rvfwInvalidPicture,
            "A picture whose data is damaged is shown as a red cross; saving stores the cross in "
            "its place." },
        { rvfwUnknownStyleProperties, "A style property that could not be read was left out." },
    };
    std::vector<std::string> repairs;
    if (status.UnknownVersion) {
        repairs.emplace_back("The document names a format version this program does not know; it "
                             "was read as version 1.3.");
    }
    for (const auto& [bit, text] : kRepairs) {
        if (status.Warnings & bit) {
            repairs.emplace_back(text);
        }
    }
    return repairs;
}
