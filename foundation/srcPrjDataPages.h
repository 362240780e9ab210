#pragma once

#include "foundation/Unit_Strm.h"

#include <cstdint>
#include <string>

// Where the page box's items go: a combo box in the windows.
class TPageItemSink {
public:
    virtual ~TPageItemSink() = default;
    virtual void BeginUpdate() { }
    virtual void EndUpdate() { }
    virtual void Clear() = 0;
    virtual void Add(const std::string& text) = 0;
    virtual void Select(int index) = 0;
};

// The paging state of a list that the server delivers page by page. Rows per page and
// pages per group below 1 count as 1 (a record without "ListNum" must not divide by zero).
class TPages {
public:
    TPages(uint16_t rowsPerPage, uint16_t pagesPerGroup);
    virtual ~TPages() = default;

    void Reset();
    // 1 when the rows per page changed, else the current page.
    int32_t SetRowsPerPage(uint16_t rows);
    void FillPageCombo(int32_t total, int32_t deleted, TPageItemSink& combo, int32_t currentPage);
    // "Prev" gives the last page of the previous group, "Next" the first of the next.
    int32_t PageOfComboIndex(int itemIndex) const;
    int32_t NextPage() const { return CurrentPage + 1; }
    int32_t PrevPage() const { return CurrentPage - 1; }
    int32_t JumpForwardPage() const;
    int32_t JumpBackPage() const;

    // Named "FNewPageNo", "TotalCnt", "ListNum", "NowPageNo".
    void ReadFromStream(TStreamData& record);
    void WriteToStream(TStreamData& record) const;

    int32_t Total = 0;
    int32_t Deleted = 0;
    int32_t GroupFirst = 1;
    int32_t GroupLast = 1;
    int32_t PageCount = 1;
    uint16_t RowsPerPage;
    uint16_t PagesPerGroup;
    int32_t CurrentPage = 1;
    int32_t RequestedPage = 1;
    bool CanGoBack = false;
    bool CanGoForward = false;

private:
    int32_t rows() const;
    int32_t group() const;
};
