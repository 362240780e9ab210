/*
 * Turns the entries of a directory into list rows: their texts, images, sort order and the Qt
 * model that serves them, plus the counter line under a list. Rows hold weak handles that are
 * locked when used, so an entry that has gone shows as empty text and no image. Sorting locks the
 * handles once into keys and compares those. The model's pointer-to-row index is dropped whenever
 * the rows change and rebuilt by the next lookup.
 */
#include "client/repository/srcRepoFileList.h"

#include "foundation/Unit_Utils.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/DateTimeQt.h"
#include "platform/core/Disposal.h"
#include "platform/core/NaturalCompare.h"
#include "platform/ui/ImageList.h"

#include <QDateTime>
#include <QLabel>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

int sign(int64_t v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

} // namespace

// The label gets its text at once, with the counters at zero; a null label is allowed and makes
// Show do nothing.
TFileSelectInfo::TFileSelectInfo(QLabel* label)
    : label_(label) {
    Show();
}

// Clears the numbers but leaves the label as it was until Show is called.
void TFileSelectInfo::Reset() {
    Count = 0;
    TotalBytes = 0;
    SelectedCount = 0;
    SelectedBytes = 0;
}

std::string TFileSelectInfo::Text() const {
    char buffer[128];
    if (SelectedCount > 0) {
        std::snprintf(buffer, sizeof buffer, "%d item(s) selected (%s) ", SelectedCount,
            FormatByteSize(SelectedBytes).c_str());
    } else {
        std::snprintf(buffer, sizeof buffer, "Total %d item(s) (%s) ", Count,
            FormatByteSize(TotalBytes).c_str());
    }
    return buffer;
}

void TFileSelectInfo::Show() const {
    if (label_) {
        label_->setText(QString::fromStdString(Text()));
    }
}

// The lock ends on return, so the pointer is good only while another owner keeps the entry alive.
// A live prefix wins over a file.
TRepoFileBase* TRepoFileRow::Entry() const {
    if (auto p = Prefix.lock()) {
        return p.get();
    }
    if (auto f = File.lock()) {
        return f.get();
    }
    return nullptr;
}

std::string FormatRepoFileDate(TDateTime value) {
    const double days = std::floor(value);
    const auto ms = static_cast<qint64>(std::llround((value - days) * 86400000.0));
    // The fraction of the day becomes milliseconds: 0.5 gives 43200000, shown as 12:00:00. The
    // upper limit matters just before midnight, where rounding may reach 86400000 and the time
    // would wrap to 00:00:00 on the same date.
    const QDateTime when(plat::ToQDate(value),
        QTime(0, 0).addMSecs(static_cast<int>(std::clamp<qint64>(ms, 0, 86399999))));
    // The C locale keeps the month names English whatever the user's settings are.
    return QLocale::c().toString(when, QStringLiteral("dd/MMM/yy hh:mm:ss")).toStdString();
}

int FileRowImageIndex(const TRepoFileRow& row) {
    if (auto p = row.Prefix.lock()) {
        // With StateFlag set the state is itself the image number; otherwise an Icon of 3 gives
        // image 31.
        return p->StateFlag ? p->State : p->Icon + 28;
    }
    if (auto f = row.File.lock()) {
        return 8 + std::min<int>(f->SyncStatus, 2);
    }
    return -1;
}

std::string FileCellText(const TRepoFileRow& row, int column) {
    auto prefix = row.Prefix.lock();
    auto file = row.File.lock();
    // The cast gives both branches one common base type. Past the null check below, a row without
    // a prefix is sure to have a file, which the type column relies on.
    TRepoFileBase* entry = prefix ? static_cast<TRepoFileBase*>(prefix.get()) : file.get();
    if (!entry) {
        return {};
    }
    switch (column) {
    case 1:
        return entry->Name;
    case 2:
        return file && !prefix ? FormatByteSize(file->Size) : std::string();
    case 3:
        if (prefix) {
            return prefix->StateFlag ? prefix->ClassName : std::string();
        }
        return upper(file->GetExtension());
    case 4:
        return FormatRepoFileDate(entry->GetFileDate());
    case 5:
        return entry->OwnerID;
    default:
        return {};
    }
}

// Empty cells keep their TAB, so the fields stay in place: a line has four separators even when
// the entry has gone.
std::string FileDetailLine(const TRepoFileRow& row) {
    std::string line = FileCellText(row, 1);
    for (int column = 2; column <= 5; ++column) {
        line += '\t' + FileCellText(row, column);
    }
    return line;
}

namespace {

// A row's entries locked once and its text key made once (in natural order as plain
// text): a sort of a hundred thousand rows would otherwise do both in every comparison.
struct TSortKey {
    // These strong handles keep the entries alive for the whole sort; one expiring between two
    // comparisons would make the order contradict itself.
    std::shared_ptr<TRepoFilePrefix> Prefix;
    std::shared_ptr<TRepoFileInfo> File;
    // Stays empty for the columns compared by number or date, and for a prefix row in the type
    // column.
    QString Text;
};

// Names are nearly always ASCII, which every code page holds as itself: keyed from their
// bytes, they need no converted copy.
QString NaturalKeyOf(const std::string& bytes) {
    // One byte with the high bit set sends the whole text through the conversion. Keys from both
    // ways are compared with each other, so the two functions must order alike.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; })) {
        return plat::NaturalSortKeyOfAscii(bytes);
    }
    return plat::NaturalSortKey(plat::AnsiCodec::ToUnicode(bytes));
}

TSortKey MakeSortKey(const TRepoFileRow& row, int column) {
    TSortKey key { row.Prefix.lock(), row.File.lock(), {} };
    const TRepoFileBase* entry
        = key.Prefix ? static_cast<TRepoFileBase*>(key.Prefix.get()) : key.File.get();
    if (!entry) {
        return key;
    }
    switch (column) {
    case 1:
        key.Text = NaturalKeyOf(entry->Name);
        break;
    case 3:
        if (!key.Prefix) {
            key.Text = NaturalKeyOf(upper(key.File->GetExtension()));
        }
        break;
    case 5:
        key.Text = NaturalKeyOf(entry->OwnerID);
        break;
    default:
        break;
    }
    return key;
}

// Returns negative, zero or positive for ascending order; the caller turns it round for
// descending. The keys must have been made for the same column, or Text is not the one meant.
int CompareKeys(const TSortKey& a, const TSortKey& b, int column) {
    TRepoFilePrefix* pa = a.Prefix.get();
    TRepoFilePrefix* pb = b.Prefix.get();
    TRepoFileInfo* fa = a.File.get();
    TRepoFileInfo* fb = b.File.get();
    TRepoFileBase* ea = pa ? static_cast<TRepoFileBase*>(pa) : fa;
    TRepoFileBase* eb = pb ? static_cast<TRepoFileBase*>(pb) : fb;
    if (!ea || !eb) {
        // A row whose entry has gone comes after a live one, and two such rows are equal.
        return (ea ? 0 : 1) - (eb ? 0 : 1);
    }
    switch (column) {
    case 0:
        // Files come before prefix rows in this column. Among prefix rows those without StateFlag
        // come first, and then the state or the icon decides.
        if (pa && pb) {
            if (pa->StateFlag != pb->StateFlag) {
                return pa->StateFlag ? 1 : -1;
            }
            return pa->StateFlag ? pa->State - pb->State : pa->Icon - pb->Icon;
        }
        if (pa || pb) {
            return pa ? 1 : -1;
        }
        return fa->SyncStatus - fb->SyncStatus;
    case 1:
    case 5:
        return a.Text.compare(b.Text);
    case 2:
        // A prefix row counts as -1 bytes, so it precedes even an empty file. The sign is taken
        // from the 64-bit difference because narrowing that to int could lose it: 4294967296 would
        // become 0.
        return sign(int64_t(pa ? -1 : fa->Size) - int64_t(pb ? -1 : fb->Size));
    case 3:
        if (pa || pb) {
            // Here prefix rows come before files, the reverse of the image column. Two of them are
            // equal and keep their former order.
            return (pa ? 0 : 1) - (pb ? 0 : 1);
        }
        return a.Text.compare(b.Text);
    case 4: {
        const TDateTime da = ea->GetFileDate();
        const TDateTime db = eb->GetFileDate();
        // Compared rather than subtracted: a difference of 0.25 day would become 0 as an int.
        return da < db ? -1 : (da > db ? 1 : 0);
    }
    default:
        return 0;
    }
}

} // namespace

int CompareFiles(const TRepoFileRow& a, const TRepoFileRow& b, int column) {
    return CompareKeys(MakeSortKey(a, column), MakeSortKey(b, column), column);
}

// Sorts row numbers instead of rows, so the keys stay where they are. If the numbers end as 2, 0,
// 1, the old third row is moved to the front.
void SortFileRows(std::vector<TRepoFileRow>& rows, int column, bool ascending) {
    std::vector<TSortKey> keys;
    keys.reserve(rows.size());
    for (const TRepoFileRow& row : rows) {
        keys.push_back(MakeSortKey(row, column));
    }
    std::vector<size_t> order(rows.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int c = CompareKeys(keys[a], keys[b], column);
        // Descending tests for a greater result instead of reversing the finished list, so equal
        // rows keep their former order in both directions.
        return ascending ? c < 0 : c > 0;
    });
    std::vector<TRepoFileRow> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order) {
        sorted.push_back(std::move(rows[i]));
    }
    rows = std::move(sorted);
}

// Shows the rows in the order given, without sorting them or changing SortColumn and Ascending.
// The swap leaves the old rows in the parameter, which is handed on for disposal after the views
// have been told of the reset.
void TRepoFileListModel::SetRows(std::vector<TRepoFileRow> rows) {
    beginResetModel();
    rows_.swap(rows);
    forgetIndex();
    endResetModel();
    // The last handles on a folder's freed entries free them: a hundred thousand of them.
    plat::DisposeLater(std::move(rows));
}

// Selection mirroring looks a twin's row up on every event, but a list is shown far more
// often than selected in: the index is made at the first lookup after the rows change.
void TRepoFileListModel::forgetIndex() {
    rowOf_.clear();
}

// The pointer leads into rows_ and is good until the next SetRows or SortRows. A number out of
// range, such as the -1 of an invalid index, gives null.
const TRepoFileRow* TRepoFileListModel::RowAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[row] : nullptr;
}

int TRepoFileListModel::RowOf(const TRepoFileBase* entry) const {
    if (!entry) {
        return -1;
    }
    // Every row has a key, if only the null of an expired entry: empty means not made yet.
    if (rowOf_.empty()) {
        rowOf_.reserve(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i) {
            // The first row wins where keys repeat, as the nulls of expired entries do. Entries
            // are matched by address and the argument is not dereferenced.
            rowOf_.emplace(rows_[i].Entry(), static_cast<int>(i));
        }
    }
    const auto found = rowOf_.find(entry);
    return found != rowOf_.end() ? found->second : -1;
}

// This is a full model reset, so the views lose their selection and current row; a caller that
// wants them kept must restore them afterwards.
void TRepoFileListModel::SortRows(int column, bool ascending) {
    SortColumn = column;
    Ascending = ascending;
    beginResetModel();
    SortFileRows(rows_, SortColumn, Ascending);
    forgetIndex();
    endResetModel();
}

int TRepoFileListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children: a valid parent gets 0, which keeps the table flat.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TRepoFileListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : RepoFileColumnCount;
}

QVariant TRepoFileListModel::data(const QModelIndex& index, int role) const {
    const TRepoFileRow* row = RowAt(index.row());
    if (!row) {
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: // a rename starts from the name shown
        return plat::AnsiCodec::ToUnicode(FileCellText(*row, index.column()));
    case Qt::TextAlignmentRole:
        return index.column() == 1 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    case Qt::UserRole:
        // The image number for the status column, or -1 when the entry has gone.
        return FileRowImageIndex(*row);
    default:
        return {};
    }
}

QVariant TRepoFileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // In the column order of FileCellText, with a blank over the status images. The length must
    // match RepoFileColumnCount, which guards the access below.
    static const char* captions[] = { "", "Name", "Size", "Type", "Date", "Owner" };
    if (orientation != Qt::Horizontal || section < 0 || section >= RepoFileColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(captions[section]);
    }
    return {};
}

Qt::ItemFlags TRepoFileListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // A file's name may be edited on request; the list has no edit triggers.
    const TRepoFileRow* row = RowAt(index.row());
    // Prefix rows are not editable, and for files the name column alone is.
    const bool name = index.column() == 1 && row && !row->IsPrefix();
    // A view lays out every row it is given; told that none has children, it asks no more.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
        | (name ? Qt::ItemIsEditable : Qt::NoItemFlags);
}
