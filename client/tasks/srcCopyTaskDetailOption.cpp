/*
 * Turns the selected tree nodes into text lines and puts them on the clipboard in several formats.
 * SetNodes gathers the nodes, the check boxes and the two other inputs hold the options, and
 * Options reads them anew when lines are built. Preview and copy share AddNodeLine and one rich
 * text view: ShowExample fills it from two made-up containers after an option changes, and
 * CopyToClipboard refills it from the real nodes just before copying. The wording comes from
 * CopyNodeLine and the RTF from CopyLinesRtf. The nodes hold plain pointers to task records, so
 * those records must stay alive until the copy is done.
 */
#include "client/tasks/srcCopyTaskDetailOption.h"

#include "client/tasks/srcTaskTreeModel.h"
#include "client/tasks/srcTaskTreeNodes.h"
#include "client/tasks/srcTaskTreeView.h"
#include "client/tasks/srcTeams.h"
#include "document/RVData.h"
#include "document/RVItem.h"
#include "document/RichView.h"
#include "foundation/srcPrjDataTask.h"
#include "platform/core/DateTime.h"
#include "platform/ui/RichTextStyles.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/TaskPaths.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Style numbers for the text items that AddNodeLine makes: the first for indentation and unlinked
// text, the second for text that carries a link.
constexpr int StyleNormal = 0;
constexpr int StyleJump = 1;

} // namespace

TfrmCopyTaskDetailOption::TfrmCopyTaskDetailOption(TMyModalParentForm* parentForm)
    : TMyModalForm(parentForm) {
    setWindowTitle(QStringLiteral("Copy Container Detail"));
    setFixedSize(894, 344);
    const auto check = [this](const char* caption, bool on) {
        auto* box = new QCheckBox(QString::fromLatin1(caption), this);
        box->setChecked(on);
        return box;
    };
    chkAddress = check("Address", false);
    chkHierarchy = check("Hierarchy", false);
    chkType = check("Type", false);
    chkNumber = check("Number", false);
    cbDate = new QComboBox(this);
    chkName = check("Name", true);
    chkLogCount = check("Log Count", false);
    chkOwner = check("Owner", false);
    chkCoordinator = check("Coordinator", false);
    chkIndentation = check("Add Indentation", true);
    chkHyperlink = check("Hyperlink", true);
    edtSeparator = new QLineEdit(QStringLiteral(" "), this);
    edtSeparator->setMaxLength(1);
    edtSeparator->setFixedWidth(40);
    rvClip = new TRichView(this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* items = new QHBoxLayout;
    for (QWidget* w :
        std::initializer_list<QWidget*> { chkAddress, chkHierarchy, chkType, chkNumber }) {
        items->addWidget(w);
    }
    items->addWidget(new QLabel(QStringLiteral("Date : "), this));
    items->addWidget(cbDate);
    for (QWidget* w :
        std::initializer_list<QWidget*> { chkName, chkLogCount, chkOwner, chkCoordinator }) {
        items->addWidget(w);
    }
    items->addStretch();
    auto* look = new QHBoxLayout;
    look->addWidget(chkIndentation);
    look->addWidget(chkHyperlink);
    look->addWidget(new QLabel(QStringLiteral("Separated by  "), this));
    look->addWidget(edtSeparator);
    look->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(items);
    layout->addLayout(look);
    layout->addWidget(new QLabel(QStringLiteral("Example :"), this));
    layout->addWidget(rvClip, 1);
    layout->addLayout(buttons);

    SetButtonModalResult(btnCancel, mrCancel);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // Every option shows its effect at once.
    for (QCheckBox* box : { chkAddress, chkHierarchy, chkType, chkNumber, chkName, chkLogCount,
             chkOwner, chkCoordinator, chkIndentation, chkHyperlink }) {
        connect(box, &QCheckBox::toggled, this, [this] { ShowExample(); });
    }
    connect(cbDate, &QComboBox::currentIndexChanged, this, [this] { ShowExample(); });
    connect(edtSeparator, &QLineEdit::textChanged, this, [this] { ShowExample(); });
    // Comes last because it fills cbDate and sets up the styles of rvClip, which both have to
    // exist by then.
    FormCreate();
}

TfrmCopyTaskDetailOption::~TfrmCopyTaskDetailOption() {
    FreeExample();
}

void TfrmCopyTaskDetailOption::FormCreate() {
    initStyles();
    {
        // The first item added to an empty combo box moves its index from -1 to 0 and signals
        // that, which would run ShowExample before BuildExample has made any lines.
        const QSignalBlocker quiet(cbDate);
        // The position of an entry is its meaning: Options passes the index on and CopyNodeLine
        // switches on it, so the order here must match the cases there.
        cbDate->addItems({ QStringLiteral("None"), QStringLiteral("Day"), QStringLiteral("Month"),
            QStringLiteral("Quarter") });
        cbDate->setCurrentIndex(0);
    }
    chkHierarchy->setEnabled(false);
    BuildExample();
}

void TfrmCopyTaskDetailOption::initStyles() {
    plat::SetUpLogTextStyles(rvClip->Style());
}

// The project record is made first because both tasks are constructed with a pointer to it.
void TfrmCopyTaskDetailOption::BuildExample() {
    examplePrj_ = std::make_unique<TPrjSvc>();
    examplePrj_->MainPrjNo = 1;
    examplePrj_->PrjNo = 2;
    const TDateTime now = plat::Now();
    const auto make = [&](const char* name, int32_t no) {
        auto task = std::make_unique<TTaskInfo>(examplePrj_.get());
        task->Name = name;
        task->No = no;
        task->OwnerID = "OwnerID";
        task->CoordinatorID = "CoordinatorID";
        // CopyNodeLine leaves the type blank for a tree container with this flag off, so it is on
        // to let the "Type" option show "TYPE" in the preview.
        task->StatusIconMode = true;
        task->ClassID = "TYPE";
        task->StartDate = now;
        task->EndDate = now;
        exampleTasks_.push_back(std::move(task));
        // The tasks sit in their own heap blocks, so the returned pointer stays valid when the
        // vector grows with the next task.
        return exampleTasks_.back().get();
    };
    const TTaskInfo* parent = make("ContainerParent", 10);
    const TTaskInfo* child = make("ContainerChild", 25);
    // Levels 0 and 1 let the indentation be seen: with it on, the child's line starts with 2 * (1
    // - 0) = 2 spaces. The parent's path is its own name, the child's is
    // "ContainerParent\ContainerChild".
    tvExample = {
        { 0, parent, true, parent->Name, {} },
        { 1, child, true, parent->Name + "\\" + child->Name, {} },
    };
}

// Releases in the reverse order of dependence: the lines point at the tasks, and the tasks were
// built on the project record.
void TfrmCopyTaskDetailOption::FreeExample() {
    tvExample.clear();
    exampleTasks_.clear();
    examplePrj_.reset();
}

void TfrmCopyTaskDetailOption::SetNodes(const TTaskTreeView& tree, bool hierarchyAllowed) {
    std::vector<TCopyLineNode> nodes;
    if (const TTaskTreeModel* model = tree.TaskModel()) {
        model->Tree().ForEach([&nodes](TTaskViewNode* n) {
            if (!n->Selected) {
                return true;
            }
            // The order of the tests decides the kind of line. A node with a Record is a project
            // tree's container and gets its name path; another TTaskBase is a team task and gets
            // none; members and teams give only a caption. A selected node of any other kind adds
            // no line.
            if (const TTaskInfo* task = n->Record()) {
                // The level is stored as it is in the tree; it becomes relative to the shallowest
                // selected node only when the lines are built.
                nodes.push_back(
                    { n->Level(), task, true, GetTaskNamePath<TTaskFullNode>(*task), {} });
            } else if (const auto* teamTask = dynamic_cast<const TTaskBase*>(n->Item)) {
                nodes.push_back({ n->Level(), teamTask, false, {}, {} });
            } else if (const auto* member = dynamic_cast<const TTeamMember*>(n->Item)) {
                nodes.push_back({ n->Level(), nullptr, false, {}, member->GetCaption() });
            } else if (const auto* team = dynamic_cast<const TTeamData*>(n->Item)) {
                nodes.push_back({ n->Level(), nullptr, false, {}, team->TeamName });
            }
            return true;
        });
    }
    SetNodes(std::move(nodes), hierarchyAllowed);
}

void TfrmCopyTaskDetailOption::SetNodes(std::vector<TCopyLineNode> nodes, bool hierarchyAllowed) {
    chkHierarchy->setEnabled(hierarchyAllowed);
    if (!hierarchyAllowed) {
        // Unticking a ticked box fires toggled and redraws the preview. That is harmless before
        // nodes_ is replaced, since ShowExample reads tvExample alone.
        chkHierarchy->setChecked(false);
    }
    nodes_ = std::move(nodes);
}

TCopyNameOptions TfrmCopyTaskDetailOption::Options() const {
    TCopyNameOptions o;
    o.Address = chkAddress->isChecked();
    o.Hierarchy = chkHierarchy->isEnabled() && chkHierarchy->isChecked();
    o.Type = chkType->isChecked();
    o.Number = chkNumber->isChecked();
    // A combo box without a current entry reports -1, which counts as 0, "None".
    o.Date = std::max(0, cbDate->currentIndex());
    o.Name = chkName->isChecked();
    o.LogCount = chkLogCount->isChecked();
    o.Owner = chkOwner->isChecked();
    o.Coordinator = chkCoordinator->isChecked();
    o.Indentation = chkIndentation->isChecked();
    o.Hyperlink = chkHyperlink->isChecked();
    // Latin-1 has one byte per character, so cutting to one byte keeps a whole character. An empty
    // box gives an empty separator.
    o.Separator = edtSeparator->text().toLatin1().toStdString().substr(0, 1);
    return o;
}

// Appends one paragraph to the view's items without laying it out: the caller clears the view
// before the first line and calls Format after the last. A child line becomes two items, for
// example "  " and then the linked name, so that the link does not cover the indentation.
void TfrmCopyTaskDetailOption::AddNodeLine(const TCopyLineNode& node, int topLevel) {
    const TCopyLine line = CopyNodeLine(Options(), node, topLevel);
    TCustomRVData& data = rvClip->Model().RVData;
    bool newPara = true;
    const auto add = [&](const std::string& text, int style, const std::string& tag) {
        auto item = std::make_unique<TRVTextItemInfo>(style);
        item->ItemText = text;
        item->ParaNo = 0;
        // The first item of the line opens a paragraph and a second one continues it; newPara
        // turns false once an item has been added.
        item->Set(ContinuesPara, !newPara);
        if (!tag.empty()) {
            item->Tag = tag;
        }
        data.Items.push_back(std::move(item));
        newPara = false;
    };
    if (!line.Indent.empty()) {
        add(line.Indent, StyleNormal, {});
    }
    // With no indentation the text item is added even when empty, so a node whose options yield
    // nothing still takes up a line.
    if (!line.Text.empty() || newPara) {
        add(line.Text, line.Link.empty() ? StyleNormal : StyleJump, line.Link);
    }
}

void TfrmCopyTaskDetailOption::ShowExample() {
    rvClip->Clear();
    for (const TCopyLineNode& node : tvExample) {
        AddNodeLine(node, TopLevelOf(tvExample));
    }
    rvClip->Format();
}

void TfrmCopyTaskDetailOption::CopyToClipboard() {
    rvClip->Clear();
    const int top = TopLevelOf(nodes_);
    // Read once for the RTF lines; AddNodeLine reads the same widgets, so both forms of a line
    // agree.
    const TCopyNameOptions options = Options();
    std::vector<TCopyLine> lines;
    for (const TCopyLineNode& node : nodes_) {
        AddNodeLine(node, top);
        lines.push_back(CopyNodeLine(options, node, top));
    }
    rvClip->Format();
    rvClip->selectAll();
    rvClip->copy();
    // The view gives text, HTML and its own format; RTF and a picture of the lines join them.
    QClipboard* clipboard = QApplication::clipboard();
    // Setting new data replaces the whole clipboard content, so the formats the view has just
    // placed there are copied into the new object before more are added.
    auto data = std::make_unique<QMimeData>();
    if (const QMimeData* copied = clipboard->mimeData()) {
        for (const QString& format : copied->formats()) {
            data->setData(format, copied->data(format));
        }
    }
    const std::string rtf = CopyLinesRtf(lines);
    data->setData(
        QStringLiteral("text/rtf"), QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size())));
    QTextDocument* doc = rvClip->document();
    // An image without width or height is null and cannot be painted on, so each side is at least
    // one pixel.
    const QSize size = doc->size().toSize().expandedTo(QSize(1, 1));
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is handed over.
        QPainter painter(&image);
        doc->drawContents(&painter);
    }
    data->setImageData(image);
    // The clipboard takes ownership of the object, hence the release.
    clipboard->setMimeData(data.release());
}

void TfrmCopyTaskDetailOption::btnOKClick() {
    CopyToClipboard();
    SetModalResult(mrOk);
}
