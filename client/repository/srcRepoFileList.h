#pragma once

#include "client/repository/srcRepoClientData.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class QLabel;
namespace plat {
class ImageList;
}

// The repository images: directories 0-7, file states 8-10, sort marks 11-12, roots 13-16.
const plat::ImageList& RepoImages();
// The transfer buttons' images: 0-4 smart download, smart upload, download, upload and
// synchronise, queued; 9-13 the same, started at once.
const plat::ImageList& RepoTransferImages();

// The counters under one file list: rows and bytes, and of them the selected ones.
class TFileSelectInfo {
public:
    explicit TFileSelectInfo(QLabel* label);
    void Reset();
    void Show() const;
    // "%d item(s) selected (%s) " while something is selected, else the total form.
    std::string Text() const;

    int32_t Count = 0;
    int64_t TotalBytes = 0;
    int32_t SelectedCount = 0;
    int64_t SelectedBytes = 0;

private:
    QLabel* label_;
};

// One row of a file list: a weak handle on the entry, so that a row outliving its
// directory's list shows nothing instead of a freed record.
struct TRepoFileRow {
    TRepoFileHandle File;
    TRepoPrefixHandle Prefix;

    bool IsPrefix() const { return !Prefix.expired(); }
    TRepoFileBase* Entry() const;
};

// The list's columns: status image, Name, Size, Type, Date, Owner.
constexpr int RepoFileColumnCount = 6;
inline constexpr int RepoFileColumnWidths[RepoFileColumnCount] = { 30, 200, 70, 100, 120, 100 };

// The order of two rows by a column, ascending (a negative result puts a first).
int CompareFiles(const TRepoFileRow& a, const TRepoFileRow& b, int column);
// Stable, by CompareFiles in the direction. It touches nothing but the rows' own entries,
// so the two lists of a pair can sort on two threads at once.
void SortFileRows(std::vector<TRepoFileRow>& rows, int column, bool ascending);
// The text of a cell; the status column has none.
std::string FileCellText(const TRepoFileRow& row, int column);
// Name, size, type, date and owner separated by TAB; a prefix row's size is empty.
std::string FileDetailLine(const TRepoFileRow& row);
// "dd/MMM/yy hh:nn:ss" of a day number.
std::string FormatRepoFileDate(TDateTime value);
// The image of a row's status column: 8, 9 or 10 by SyncStatus; a prefix row, the
// container's state, else its icon + 28.
int FileRowImageIndex(const TRepoFileRow& row);

// The rows of one file list, over the entries of the directory it shows.
class TRepoFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetRows(std::vector<TRepoFileRow> rows);
    void Clear() { SetRows({}); }
    const TRepoFileRow* RowAt(int row) const;
    int RowOf(const TRepoFileBase* entry) const;
    // Stable, by the column and direction.
    void SortRows(int column, bool ascending);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int SortColumn = 1;
    bool Ascending = true;

private:
    void forgetIndex();

    std::vector<TRepoFileRow> rows_;
    mutable std::unordered_map<const TRepoFileBase*, int> rowOf_;
};
