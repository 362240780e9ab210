/*
 * Works out the pages of a server-side list and fills a page box with one group of them, framed by
 * "Prev" and "Next" where other groups exist. FillPageCombo sets the group bounds that
 * PageOfComboIndex later uses to turn a chosen item back into a page number, so filling comes
 * first.
 */
#include "foundation/srcPrjDataPages.h"

#include <algorithm>

namespace {

constexpr int32_t JumpStep = 5;

} // namespace

TPages::TPages(uint16_t rowsPerPage, uint16_t pagesPerGroup)
    : RowsPerPage(rowsPerPage)
    , PagesPerGroup(pagesPerGroup) {
    Reset();
}

void TPages::Reset() {
    GroupFirst = 1;
    GroupLast = 1;
    PageCount = 1;
    CurrentPage = 1;
    RequestedPage = 1;
    CanGoBack = false;
    CanGoForward = false;
}

int32_t TPages::rows() const {
    return std::max<int32_t>(RowsPerPage, 1);
}

int32_t TPages::group() const {
    return std::max<int32_t>(PagesPerGroup, 1);
}

// CurrentPage is not changed here: the result is the page to ask for, page 1 after a change
// because the old page number would then cover different rows.
int32_t TPages::SetRowsPerPage(uint16_t rows) {
    if (rows == RowsPerPage) {
        return CurrentPage;
    }
    RowsPerPage = rows;
    return 1;
}

void TPages::FillPageCombo(
    int32_t total, int32_t deleted, TPageItemSink& combo, int32_t currentPage) {
    Total = total;
    Deleted = deleted;
    // Subtracted in 64 bits so that extreme counts cannot overflow.
    const int64_t rowCount = int64_t { total } - deleted;
    if (rowCount <= 0) {
        Reset();
        combo.Clear();
        return;
    }
    // Rounds up so a partly filled page counts: 101 rows at 20 a page give (101 + 19) / 20 = 6.
    PageCount = static_cast<int32_t>((rowCount + rows() - 1) / rows());
    // With groups of 10, page 23 gives 10 * (22 / 10) = 20, so the group runs from 21 to 30, or to
    // the last page if that is smaller.
    const int64_t first = int64_t { group() } * ((int64_t { currentPage } - 1) / group());
    GroupFirst = static_cast<int32_t>(first + 1);
    GroupLast = static_cast<int32_t>(std::min<int64_t>(first + group(), PageCount));

    combo.BeginUpdate();
    combo.Clear();
    int index = 0;
    if (group() < currentPage) {
        // Takes index 0, so the page items start at 1 and the selection index must move along.
        combo.Add("Prev");
        ++index;
    }
    const std::string count = std::to_string(PageCount);
    // Counted wide: the last group can end at the largest page number.
    for (int64_t page = GroupFirst; page <= GroupLast; ++page, ++index) {
        combo.Add(std::to_string(page) + "/" + count);
        if (page == currentPage) {
            combo.Select(index);
        }
    }
    if (PageCount > GroupLast) {
        combo.Add("Next");
    }
    combo.EndUpdate();
    CanGoBack = currentPage > 1;
    CanGoForward = currentPage < PageCount;
}

// CurrentPage must lie in the group the box was filled for. With groups of 10 and page 23,
// GroupFirst is 21: index 0 ("Prev") gives 20 and index 1 gives 21. In the first group, index 0
// gives 1 and index 10 ("Next") gives 11.
int32_t TPages::PageOfComboIndex(int itemIndex) const {
    return group() < CurrentPage ? itemIndex + GroupFirst - 1 : itemIndex + GroupFirst;
}

int32_t TPages::JumpForwardPage() const {
    return std::min(CurrentPage + JumpStep, PageCount);
}

int32_t TPages::JumpBackPage() const {
    return std::max(CurrentPage - JumpStep, 1);
}

void TPages::ReadFromStream(TStreamData& record) {
    RequestedPage = record.ReadIntegerByName("FNewPageNo", 1);
    Total = record.ReadIntegerByName("TotalCnt");
    RowsPerPage = record.ReadWordByName("ListNum");
    CurrentPage = record.ReadIntegerByName("NowPageNo");
}

void TPages::WriteToStream(TStreamData& record) const {
    record.WriteIntegerByName(RequestedPage, "FNewPageNo");
    record.WriteIntegerByName(Total, "TotalCnt");
    record.WriteWordByName(RowsPerPage, "ListNum");
    record.WriteIntegerByName(CurrentPage, "NowPageNo");
}
