#include "client/tasks/srcTaskIcons.h"

#include "foundation/TaskStates.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/OwnerDraw.h"
#include "platform/ui/PageControlEx.h"
#include "platform/ui/TreeLines.h"

#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int StageCount = 6;
constexpr int LevelCount = 4;
constexpr int GridCols = 7;
constexpr int GridRows = 4;
// States 24-27 stand in the last column, one a row.
constexpr int SpecialColumn = 6;

const QColor DragColor(224, 224, 224);
const QColor SelectedColor(0, 102, 151);
const QColor SeparatorGrey(128, 128, 128);

bool InGroup(int stage, int a, int b) {
    return stage == a || stage == b;
}

} // namespace

int StateStage(int state, int def) {
    if (state >= 0 && state < StageCount * LevelCount) {
        return state % StageCount;
    }
    if (state >= StageCount * LevelCount && state < TaskStateCount) {
        return state;
    }
    return def;
}

bool IsFreeStateChange(int from, int to) {
    const int a = StateStage(from, -1);
    const int b = StateStage(to, -1);
    return (InGroup(a, 0, 1) && InGroup(b, 0, 1)) || (InGroup(a, 3, 4) && InGroup(b, 3, 4));
}

TIconCells::TIconCells(int count)
    : cells_(static_cast<size_t>(std::max(count, 0))) { }

TIconCell* TIconCells::GetCell(int index) {
    return index >= 0 && index < Count() ? &cells_[static_cast<size_t>(index)] : nullptr;
}

const TIconCell* TIconCells::GetCell(int index) const {
    return index >= 0 && index < Count() ? &cells_[static_cast<size_t>(index)] : nullptr;
}

void TIconCells::DeselectAll() {
    for (TIconCell& cell : cells_) {
        cell.SetSelected(false);
    }
}

void TIconCells::SetAllEnabled(bool value) {
    for (TIconCell& cell : cells_) {
        cell.SetEnabled(value);
    }
}

int TIconCells::SelectedCount() const {
    return static_cast<int>(std::count_if(
        cells_.begin(), cells_.end(), [](const TIconCell& c) { return c.Selected(); }));
}

void TIconCells::GetSelectedIndexes(std::vector<int>& list) const {
    list.clear();
    for (int i = 0; i < Count(); ++i) {
        if (cells_[static_cast<size_t>(i)].Selected()) {
            list.push_back(i);
        }
    }
}

void TIconCells::SelectIndexes(const std::vector<int>& list) {
    for (int index : list) {
        if (TIconCell* cell = GetCell(index)) {
            cell->SetSelected(true);
        }
    }
}

int TIconCells::FirstSelected() const {
    const auto it = std::find_if(
        cells_.begin(), cells_.end(), [](const TIconCell& c) { return c.Selected(); });
    return it == cells_.end() ? -1 : static_cast<int>(it - cells_.begin());
}

TfrTaskIcons::TfrTaskIcons(QWidget* parent)
    : QWidget(parent) {
    pgIcons = new TPageControlEx(this);
    tabStatus = new QWidget;
    tabSupportive = new QWidget;
    dgStatus = new TDrawGrid(GridCols, GridRows, CellSize, CellSize, tabStatus);
    dgSupportive = new TDrawGrid(GridCols, GridRows, CellSize, CellSize, tabSupportive);
    dgStatus->setObjectName(QStringLiteral("dgStatus"));
    dgSupportive->setObjectName(QStringLiteral("dgSupportive"));
    pgIcons->addTab(tabStatus, QString());
    pgIcons->addTab(tabSupportive, QString());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pgIcons);

    dgStatus->OnDrawCell = [this](auto&&... a) { dgStatusDrawCell(a...); };
    dgSupportive->OnDrawCell = [this](auto&&... a) { dgSupportiveDrawCell(a...); };
    dgStatus->OnMouseMove = [this](auto&&... a) { dgStatusMouseMove(a...); };
    dgSupportive->OnMouseMove = [this](auto&&... a) { dgSupportiveMouseMove(a...); };
    for (TDrawGrid* grid : { dgStatus, dgSupportive }) {
        grid->OnMouseDown = [this](auto&&... a) { dgSupportiveMouseDown(a...); };
        grid->OnMouseUp = [this](auto&&... a) { dgSupportiveMouseUp(a...); };
        grid->OnKeyUp = [this](auto&&... a) { dgSupportiveKeyUp(a...); };
        grid->OnDblClick = [this](auto&&... a) { dgStatusDblClick(a...); };
    }
}

TfrTaskIcons::~TfrTaskIcons() = default;

void TfrTaskIcons::Initialize(int page, const plat::ImageList* images, bool multiSelect) {
    OnChange = nullptr;
    OnDblClick = nullptr;
    leftButtonHeld_ = false;
    dimmed_ = false;
    images_ = images;
    dgStatus->SetRangeSelect(multiSelect);
    dgSupportive->SetRangeSelect(multiSelect);
    statusCells_ = std::make_unique<TIconCells>(TaskStateCount);
    supportiveCells_ = std::make_unique<TIconCells>(SupportiveIconCount);
    SetIconPage(page);
}

void TfrTaskIcons::FreeCells() {
    statusCells_.reset();
    supportiveCells_.reset();
}

void TfrTaskIcons::SetIconPage(int page) {
    pgIcons->setCurrentIndex(page == SupportivePage ? SupportivePage : StatusPage);
}

int TfrTaskIcons::GetIconPage() const {
    return pgIcons->currentIndex() == SupportivePage ? SupportivePage : StatusPage;
}

void TfrTaskIcons::SetDimmed(bool dimmed) {
    dimmed_ = dimmed;
    repaintGrids();
}

TIconCells* TfrTaskIcons::cellsOf(const TDrawGrid* grid) const {
    return isStatus(grid) ? statusCells_.get() : supportiveCells_.get();
}

TIconCells* TfrTaskIcons::visibleCells() const {
    return GetIconPage() == StatusPage ? statusCells_.get() : supportiveCells_.get();
}

bool TfrTaskIcons::HasSelection() const {
    return SelectedCount() > 0;
}

int TfrTaskIcons::SelectedCount() const {
    const TIconCells* cells = visibleCells();
    return cells ? cells->SelectedCount() : 0;
}

void TfrTaskIcons::GetSelectedIcons(std::vector<int>& list) const {
    list.clear();
    if (const TIconCells* cells = visibleCells()) {
        cells->GetSelectedIndexes(list);
    }
}

void TfrTaskIcons::SetSelectedIcons(const std::vector<int>& list) {
    ClearSelection();
    if (TIconCells* cells = visibleCells()) {
        cells->SelectIndexes(list);
    }
}

void TfrTaskIcons::ClearSelection() {
    for (TIconCells* cells : { statusCells_.get(), supportiveCells_.get() }) {
        if (cells) {
            cells->DeselectAll();
        }
    }
    repaintGrids();
}

int TfrTaskIcons::GetStatusIcon() const {
    return statusCells_ ? statusCells_->FirstSelected() : -1;
}

int TfrTaskIcons::GetSupportiveIcon() const {
    return supportiveCells_ ? supportiveCells_->FirstSelected() : -1;
}

void TfrTaskIcons::SetStatusIcon(int index) {
    if (statusCells_) {
        statusCells_->DeselectAll();
        statusCells_->SelectIndexes({ index });
    }
}

void TfrTaskIcons::SetSupportiveIcon(int index) {
    if (supportiveCells_) {
        supportiveCells_->DeselectAll();
        supportiveCells_->SelectIndexes({ index });
    }
}

void TfrTaskIcons::DisableStatusIcons() {
    if (statusCells_) {
        statusCells_->DisableAll();
        dgStatus->update(); // a disabled cell shows no icon
    }
}

void TfrTaskIcons::EnableStatusIcons() {
    if (statusCells_) {
        statusCells_->EnableAll();
        dgStatus->update();
    }
}

void TfrTaskIcons::enableStage(int stage) {
    if (!statusCells_) {
        return;
    }
    for (int level = 0; level < LevelCount; ++level) {
        statusCells_->GetCell(stage + StageCount * level)->SetEnabled(true);
    }
    dgStatus->update();
}

void TfrTaskIcons::EnableToDoIcons() {
    enableStage(0);
}

void TfrTaskIcons::EnableReviewIcons() {
    enableStage(1);
}

void TfrTaskIcons::EnableSignedIIIcons() {
    enableStage(3);
}

void TfrTaskIcons::EnableCompleteIcons() {
    enableStage(4);
}

int TfrTaskIcons::StatusCellIndex(int col, int row) {
    if (row < 0 || row >= GridRows || col < 0 || col >= GridCols) {
        return -1;
    }
    return col == SpecialColumn ? StageCount * LevelCount + row : col + StageCount * row;
}

int TfrTaskIcons::SupportiveCellIndex(int col, int row) {
    if (row < 0 || row >= GridRows || col < 0 || col >= GridCols) {
        return -1;
    }
    const int index = col + GridCols * row;
    return index < SupportiveIconCount ? index : -1;
}

int TfrTaskIcons::cellIndex(const TDrawGrid* grid, int col, int row) const {
    return isStatus(grid) ? StatusCellIndex(col, row) : SupportiveCellIndex(col, row);
}

void TfrTaskIcons::dgStatusDrawCell(TDrawGrid* grid, int col, int row, const QRect& rect,
    TDrawGrid::CellState state, QPainter& painter) {
    DrawIconCell(grid, col, row, rect, state, painter);
}

void TfrTaskIcons::dgSupportiveDrawCell(TDrawGrid* grid, int col, int row, const QRect& rect,
    TDrawGrid::CellState state, QPainter& painter) {
    DrawIconCell(grid, col, row, rect, state, painter);
}

void TfrTaskIcons::DrawIconCell(TDrawGrid* grid, int col, int row, const QRect& rect,
    TDrawGrid::CellState state, QPainter& painter) {
    const int index = cellIndex(grid, col, row);
    const TIconCells* cells = cellsOf(grid);
    const TIconCell* cell = cells ? cells->GetCell(index) : nullptr;
    if (!cell) {
        return;
    }
    QColor background = Qt::white;
    if (state.selected && leftButtonHeld_) {
        background = DragColor;
    } else if (cell->Selected()) {
        background = SelectedColor;
    }
    painter.fillRect(rect, background);
    if (state.focused) {
        const int right = rect.right();
        const int bottom = rect.bottom();
        DrawDottedHLine(painter, rect.left(), rect.top(), right);
        DrawDottedHLine(painter, rect.left(), bottom, right);
        DrawDottedVLine(painter, rect.left(), rect.top(), bottom);
        DrawDottedVLine(painter, right, rect.top(), bottom);
    }
    if (cell->Enabled() && images_) {
        const int image = isStatus(grid) ? index : SupportiveIconImageBase + index;
        painter.setBrush(background);
        if (dimmed_) {
            plat::DrawAlignedImageFaded(painter, *images_, rect, image, 2, 2);
        } else {
            plat::DrawAlignedImage(painter, *images_, rect, image, 2, 2);
        }
    }
    if (isStatus(grid) && col == SpecialColumn) {
        painter.fillRect(rect.left(), rect.top(), 2, rect.height(), SeparatorGrey);
    }
}

void TfrTaskIcons::showCellHint(TDrawGrid* grid, QPoint pos) {
    TIconCells* cells = cellsOf(grid);
    if (!cells) {
        return;
    }
    int col = 0;
    int row = 0;
    const int index = grid->MouseToCell(pos, col, row) ? cellIndex(grid, col, row) : -1;
    if (index == cells->HintIndex) {
        return;
    }
    cells->HintIndex = index;
    QToolTip::hideText();
    if (index < 0) {
        grid->setToolTip(QString());
        return;
    }
    const std::string_view name
        = isStatus(grid) ? GetTaskStateName(index) : GetSupportiveIconName(index);
    grid->setToolTip(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

void TfrTaskIcons::dgStatusMouseMove(TDrawGrid* grid, QPoint pos) {
    showCellHint(grid, pos);
}

void TfrTaskIcons::dgSupportiveMouseMove(TDrawGrid* grid, QPoint pos) {
    showCellHint(grid, pos);
}

void TfrTaskIcons::dgSupportiveMouseDown(
    TDrawGrid* grid, Qt::MouseButton button, Qt::KeyboardModifiers, QPoint) {
    leftButtonHeld_ = button == Qt::LeftButton;
    grid->update();
}

void TfrTaskIcons::dgSupportiveMouseUp(
    TDrawGrid* grid, Qt::MouseButton, Qt::KeyboardModifiers modifiers, QPoint) {
    ApplyGridSelection(grid, modifiers.testFlag(Qt::ControlModifier));
}

void TfrTaskIcons::dgSupportiveKeyUp(TDrawGrid* grid, int key, Qt::KeyboardModifiers) {
    if (IsGridNavigationKey(key)) {
        ApplyGridSelection(grid, false);
    }
}

void TfrTaskIcons::dgStatusDblClick(TDrawGrid* grid) {
    if (OnDblClick) {
        OnDblClick(grid);
    }
}

void TfrTaskIcons::ApplyGridSelection(TDrawGrid* grid, bool ctrl) {
    TIconCells* cells = cellsOf(grid);
    if (!cells) {
        return;
    }
    if (!ctrl) {
        cells->DeselectAll();
    }
    const QRect selection = grid->Selection();
    for (int row = selection.top(); row <= selection.bottom(); ++row) {
        for (int col = selection.left(); col <= selection.right(); ++col) {
            if (TIconCell* cell = cells->GetCell(cellIndex(grid, col, row))) {
                cell->SetSelected(!cell->Selected());
            }
        }
    }
    leftButtonHeld_ = false;
    if (OnChange) {
        OnChange(grid);
    }
    grid->update();
}

void TfrTaskIcons::repaintGrids() {
    dgStatus->update();
    dgSupportive->update();
}
