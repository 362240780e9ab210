#include "client/repository/srcRepoFilterDialog.h"

#include "client/repository/srcRepoNames.h"

#include <sstream>

namespace {

std::string Trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

} // namespace

void ReadKeywords(const std::string& text, TStringList& include, TStringList& exclude) {
    include.clear();
    exclude.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = RepoLowerCase(Trimmed(line));
        if (line.empty()) {
            continue;
        }
        if (line[0] != '+' && line[0] != '-') {
            line.insert(0, 1, '+');
        }
        const std::string keyword = line.substr(1);
        if (keyword.empty()) {
            continue;
        }
        (line[0] == '+' ? include : exclude).push_back(keyword);
    }
}

std::string WriteKeywords(const TStringList& include, const TStringList& exclude) {
    std::string out;
    for (const std::string& k : include) {
        out += "+" + k + "\r\n";
    }
    for (const std::string& k : exclude) {
        out += "-" + k + "\r\n";
    }
    return out;
}

bool PresetButtonsEnabled(const TRepoFilterPresets& presets, int index, bool isAdmin) {
    if (!presets.GetPreset(index)) {
        return false;
    }
    return !presets.IsPublic(index) || isAdmin;
}

// --- dialogs ----------------------------------------------------------------------------

#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "client/tasks/srcPermissionFrame.h"
#include "foundation/CmdPacket.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/DateTimeQt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <climits>

namespace {

const char NameHint[]
    = "<< KEYWORDS >>\r\n+ : include keywords\r\n- : exclude keywords\r\n\r\ne.g. include "
      "\"play\", exclude \"master\"\r\n+play\r\n-master";
const char OwnerHint[] = "\r\n\r\n${me} : For My Account ID";

QString Text(const std::string& s) {
    return plat::AnsiCodec::ToUnicode(s);
}
std::string Bytes(const QString& s) {
    return plat::AnsiCodec::FromUnicode(s).value_or(std::string());
}

QPlainTextEdit* Memo(QWidget* parent, bool owners) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setToolTip(
        QString::fromLatin1(NameHint) + (owners ? QString::fromLatin1(OwnerHint) : QString()));
    return memo;
}

QComboBox* Choices(QWidget* parent, std::initializer_list<const char*> items) {
    auto* box = new QComboBox(parent);
    for (const char* item : items) {
        box->addItem(QString::fromLatin1(item));
    }
    return box;
}

void AddMe(QPlainTextEdit* memo) {
    memo->appendPlainText(QStringLiteral("+${me}"));
}

void Box(const std::string& text) {
    ShowMessageBox(Text(text), QString::fromLatin1(CaptionError), MB_ICONSTOP);
}

} // namespace

TfrmRepoFilterPreset::TfrmRepoFilterPreset(QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Repository Filter Preset"));
    auto* layout = new QVBoxLayout(this);
    edtName = new QLineEdit(this);
    layout->addWidget(edtName);
    rbPrivate = new QRadioButton(QStringLiteral("Private preset"), this);
    rbPublic = new QRadioButton(QStringLiteral("Public preset"), this);
    layout->addWidget(rbPrivate);
    layout->addWidget(rbPublic);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (edtName->text().trimmed().isEmpty()) {
            return;
        }
        if (!plat::AnsiCodec::FromUnicode(edtName->text().trimmed())) {
            Box(RefusedNameText);
            edtName->setFocus();
            return;
        }
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmRepoFilterPreset::Init(
    const std::string& name, bool isPrivate, bool editable, bool mayChoosePublic) {
    edtName->setText(Text(name));
    (isPrivate ? rbPrivate : rbPublic)->setChecked(true);
    rbPrivate->setEnabled(editable);
    rbPublic->setEnabled(editable && mayChoosePublic);
}

std::string TfrmRepoFilterPreset::Name() const {
    return Bytes(edtName->text().trimmed());
}

bool TfrmRepoFilterPreset::IsPrivate() const {
    return rbPrivate->isChecked();
}

TfrmRepoFilter::TfrmRepoFilter(
    QWidget* parent, bool isAdmin, TfrmSelectUser& picker, const TMessengerTree& users)
    : QDialog(parent)
    , isAdmin_(isAdmin) {
    setWindowTitle(QStringLiteral("Repository Filter"));
    auto* layout = new QVBoxLayout(this);
    auto* presetRow = new QHBoxLayout;
    cmbPreset = new QComboBox(this);
    btnNewPreset = new QPushButton(QStringLiteral("New"), this);
    btnEditPreset = new QPushButton(QStringLiteral("Edit"), this);
    btnDelPreset = new QPushButton(QStringLiteral("Delete"), this);
    presetRow->addWidget(cmbPreset, 1);
    presetRow->addWidget(btnNewPreset);
    presetRow->addWidget(btnEditPreset);
    presetRow->addWidget(btnDelPreset);
    layout->addLayout(presetRow);

    auto* dir = new QGroupBox(QStringLiteral(" Directory "), this);
    auto* dirForm = new QFormLayout(dir);
    memDirName = Memo(dir, false);
    dirForm->addRow(QStringLiteral("Name"), memDirName);
    memDirOwners = Memo(dir, true);
    btnAddDirMe = new QPushButton(QStringLiteral("+ Me"), dir);
    dirForm->addRow(QStringLiteral("Owner"), memDirOwners);
    dirForm->addRow(QString(), btnAddDirMe);
    frDirPermission = new TfrPermission(picker, users, dir);
    dirForm->addRow(frDirPermission);
    cmbDirStatus = Choices(dir, { "any", "same", "new" });
    dirForm->addRow(QStringLiteral("Status"), cmbDirStatus);
    chkDirShowSub = new QCheckBox(QStringLiteral("+ [target] Show Child Directories"), dir);
    ChkHideExcludeChildren
        = new QCheckBox(QStringLiteral(" - [target] Hide Child Directories"), dir);
    dirForm->addRow(QString(), chkDirShowSub);
    dirForm->addRow(QString(), ChkHideExcludeChildren);

    auto* file = new QGroupBox(QStringLiteral(" File "), this);
    auto* fileForm = new QFormLayout(file);
    memFileName = Memo(file, false);
    fileForm->addRow(QStringLiteral("Name"), memFileName);
    memFileOwners = Memo(file, true);
    btnAddFileMe = new QPushButton(QStringLiteral("+ Me"), file);
    fileForm->addRow(QStringLiteral("Owner"), memFileOwners);
    fileForm->addRow(QString(), btnAddFileMe);
    auto* dateRow = new QHBoxLayout;
    cmbFileDateOP = Choices(file, { "any", "is", "is before", "is after" });
    dtpFileDate = new QDateEdit(file);
    dtpFileDate->setDisplayFormat(QStringLiteral("dd/MMM/yyyy"));
    dateRow->addWidget(cmbFileDateOP);
    dateRow->addWidget(dtpFileDate);
    fileForm->addRow(QStringLiteral("Date"), dateRow);
    auto* sizeRow = new QHBoxLayout;
    cmbFileSizeOP = Choices(file, { "any", "equals", "is less than", "is greater than" });
    seFileSize = new QSpinBox(file);
    seFileSize->setRange(0, INT_MAX / 1024); // the size is compared in 32 bits
    seFileSize->setSuffix(QStringLiteral(" KB"));
    sizeRow->addWidget(cmbFileSizeOP);
    sizeRow->addWidget(seFileSize);
    fileForm->addRow(QStringLiteral("Size"), sizeRow);
    cmbFileStatus = Choices(file, { "any", "same", "new", "old" });
    fileForm->addRow(QStringLiteral("Status"), cmbFileStatus);

    auto* groups = new QHBoxLayout;
    groups->addWidget(dir);
    groups->addWidget(file);
    layout->addLayout(groups, 1);
    auto* buttons = new QHBoxLayout;
    btnReset = new QPushButton(QStringLiteral("Reset"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnAddDirMe, &QPushButton::clicked, this, [this] { AddMe(memDirOwners); });
    connect(btnAddFileMe, &QPushButton::clicked, this, [this] { AddMe(memFileOwners); });
    connect(cmbFileDateOP, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(cmbFileSizeOP, &QComboBox::currentIndexChanged, this, [this] { updateEnabled(); });
    connect(cmbPreset, &QComboBox::activated, this, [this] { cmbPresetChange(); });
    connect(btnNewPreset, &QPushButton::clicked, this, [this] { btnNewPresetClick(); });
    connect(btnEditPreset, &QPushButton::clicked, this, [this] { btnEditPresetClick(); });
    connect(btnDelPreset, &QPushButton::clicked, this, [this] { btnDelPresetClick(); });
    connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (!RefuseUnwritableLines()) {
            accept();
        }
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    RunPresetDialog
        = [](TfrmRepoFilterPreset& dialog) { return dialog.exec() == QDialog::Accepted; };
}

void TfrmRepoFilter::Init(const TRepoFilterProc& filter, TSvrInfo server, std::string presetsPath,
    int presetIndex, int32_t mainPrjNo, TRepoFilterPresets* presets) {
    presetsPath_ = std::move(presetsPath);
    server_ = std::move(server);
    mainPrjNo_ = mainPrjNo;
    presets_ = presets;
    fillPresetBox();
    cmbPreset->setCurrentIndex(presets_ && presets_->GetPreset(presetIndex) ? presetIndex : -1);
    UpdatePresetButtons(cmbPreset->currentIndex());
    WriteDirFilter(filter.DirFilter);
    WriteFileFilter(filter.FileFilter);
}

void TfrmRepoFilter::GetFilter(TRepoFilterData& filter) const {
    ReadDirFilter(filter.DirFilter);
    ReadFileFilter(filter.FileFilter);
}

void TfrmRepoFilter::ReadDirFilter(TDirFilterData& dir) const {
    ReadKeywords(Bytes(memDirName->toPlainText()), dir.IncludeNames, dir.ExcludeNames);
    ReadKeywords(Bytes(memDirOwners->toPlainText()), dir.IncludeOwners, dir.ExcludeOwners);
    dir.AnyUser = frDirPermission->SaveEntries(dir.Users);
    if (!dir.AnyUser) {
        // Entries of users the tree does not know stay as they came.
        const TPrjUsersList& unshown = frDirPermission->UnshownEntries();
        for (int i = 0; i < unshown.Count(); ++i) {
            dir.Users.Add(std::make_unique<TPrjUser>(*unshown.GetUser(i)));
        }
    }
    dir.PairState = static_cast<uint8_t>(std::max(0, cmbDirStatus->currentIndex()));
    dir.ShowChildren = chkDirShowSub->isChecked();
    dir.HideExcludedChildren = ChkHideExcludeChildren->isChecked();
}

void TfrmRepoFilter::ReadFileFilter(TFileFilterData& file) const {
    ReadKeywords(Bytes(memFileName->toPlainText()), file.IncludeNames, file.ExcludeNames);
    ReadKeywords(Bytes(memFileOwners->toPlainText()), file.IncludeOwners, file.ExcludeOwners);
    file.DateOp = static_cast<uint8_t>(std::max(0, cmbFileDateOP->currentIndex()));
    file.Date = plat::FromQDate(dtpFileDate->date());
    file.SizeOp = static_cast<uint8_t>(std::max(0, cmbFileSizeOP->currentIndex()));
    file.Size = seFileSize->value();
    file.SyncState = static_cast<uint8_t>(std::max(0, cmbFileStatus->currentIndex()));
}

void TfrmRepoFilter::WriteDirFilter(const TDirFilterData& dir) {
    memDirName->setPlainText(Text(WriteKeywords(dir.IncludeNames, dir.ExcludeNames)));
    memDirOwners->setPlainText(Text(WriteKeywords(dir.IncludeOwners, dir.ExcludeOwners)));
    frDirPermission->LoadEntries(dir.Users, dir.AnyUser);
    cmbDirStatus->setCurrentIndex(dir.PairState);
    chkDirShowSub->setChecked(dir.ShowChildren);
    ChkHideExcludeChildren->setChecked(dir.HideExcludedChildren);
}

void TfrmRepoFilter::WriteFileFilter(const TFileFilterData& file) {
    memFileName->setPlainText(Text(WriteKeywords(file.IncludeNames, file.ExcludeNames)));
    memFileOwners->setPlainText(Text(WriteKeywords(file.IncludeOwners, file.ExcludeOwners)));
    cmbFileDateOP->setCurrentIndex(file.DateOp);
    dtpFileDate->setDate(plat::ToQDate(file.Date));
    cmbFileSizeOP->setCurrentIndex(file.SizeOp);
    seFileSize->setValue(file.Size);
    cmbFileStatus->setCurrentIndex(file.SyncState);
    updateEnabled();
}

void TfrmRepoFilter::updateEnabled() {
    dtpFileDate->setEnabled(cmbFileDateOP->currentIndex() > 0);
    seFileSize->setEnabled(cmbFileSizeOP->currentIndex() > 0);
}

bool TfrmRepoFilter::RefuseUnwritableLines() {
    for (QPlainTextEdit* memo : { memDirName, memDirOwners, memFileName, memFileOwners }) {
        const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (plat::AnsiCodec::FromUnicode(lines[i])) {
                continue;
            }
            Box(RefusedNameText);
            QTextCursor at(memo->document()->findBlockByNumber(i));
            at.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            memo->setTextCursor(at);
            memo->setFocus();
            return true;
        }
    }
    return false;
}

void TfrmRepoFilter::UpdatePresetButtons(int index) {
    const bool enabled = presets_ && PresetButtonsEnabled(*presets_, index, isAdmin_);
    btnEditPreset->setEnabled(enabled);
    btnDelPreset->setEnabled(enabled);
}

void TfrmRepoFilter::cmbPresetChange() {
    const int index = cmbPreset->currentIndex();
    if (const TRepoFilterData* preset = presets_ ? presets_->GetPreset(index) : nullptr) {
        WriteDirFilter(preset->DirFilter);
        WriteFileFilter(preset->FileFilter);
    }
    UpdatePresetButtons(index);
}

void TfrmRepoFilter::btnResetClick() {
    TDirFilterData dir;
    TFileFilterData file;
    WriteDirFilter(dir);
    WriteFileFilter(file);
}

void TfrmRepoFilter::fillPresetBox() {
    cmbPreset->clear();
    for (int i = 0; presets_ && i < presets_->GetCount(); ++i) {
        cmbPreset->addItem(Text(presets_->GetCaption(i)));
    }
    cmbPreset->setCurrentIndex(-1);
}

bool TfrmRepoFilter::saveList(bool isPublic) {
    TRepoFilters& list = isPublic ? presets_->Public : presets_->Private;
    list.Sort();
    if (isPublic) {
        return SavePublicPresets();
    }
    if (!list.SaveToFile(presetsPath_)) {
        // The presets stay in memory: the user can try again.
        Box("Fail saving");
        return false;
    }
    return true;
}

void TfrmRepoFilter::btnNewPresetClick() {
    if (!presets_) {
        return;
    }
    if (RefuseUnwritableLines()) {
        return;
    }
    TfrmRepoFilterPreset dialog(this);
    dialog.Init({}, true, true, isAdmin_);
    if (!RunPresetDialog(dialog)) {
        return;
    }
    const bool isPublic = !dialog.IsPrivate() && isAdmin_;
    auto preset = std::make_unique<TRepoFilterData>();
    preset->Name = dialog.Name();
    GetFilter(*preset);
    TRepoFilterData* added = preset.get();
    (isPublic ? presets_->Public : presets_->Private).Add(std::move(preset));
    saveList(isPublic);
    presetsChanged_ = true;
    fillPresetBox();
    const TRepoFilters& list = isPublic ? presets_->Public : presets_->Private;
    cmbPreset->setCurrentIndex(presets_->GetBoxIndex(list.IndexOf(added), isPublic));
    cmbPresetChange();
}

void TfrmRepoFilter::btnEditPresetClick() {
    const int index = cmbPreset->currentIndex();
    TRepoFilterData* preset = presets_ ? presets_->GetPreset(index) : nullptr;
    if (!preset || !PresetButtonsEnabled(*presets_, index, isAdmin_)) {
        return;
    }
    if (RefuseUnwritableLines()) {
        return;
    }
    const bool isPublic = presets_->IsPublic(index);
    TfrmRepoFilterPreset dialog(this);
    dialog.Init(preset->Name, !isPublic, false, isAdmin_);
    if (!RunPresetDialog(dialog)) {
        return;
    }
    preset->Name = dialog.Name();
    GetFilter(*preset);
    saveList(isPublic);
    presetsChanged_ = true;
    fillPresetBox();
    const TRepoFilters& list = isPublic ? presets_->Public : presets_->Private;
    cmbPreset->setCurrentIndex(presets_->GetBoxIndex(list.IndexOf(preset), isPublic));
    UpdatePresetButtons(cmbPreset->currentIndex());
}

void TfrmRepoFilter::btnDelPresetClick() {
    const int index = cmbPreset->currentIndex();
    if (!presets_ || !PresetButtonsEnabled(*presets_, index, isAdmin_)) {
        return;
    }
    if (ShowMessageBox(QStringLiteral("Would you like to delete?"), QStringLiteral("Delete"),
            MB_YESNO | MB_ICONQUESTION)
        != IDYES) {
        return;
    }
    const bool isPublic = presets_->IsPublic(index);
    TRepoFilters& list = isPublic ? presets_->Public : presets_->Private;
    list.Delete(isPublic ? index : index - presets_->Public.GetCount());
    saveList(isPublic);
    presetsChanged_ = true;
    fillPresetBox();
    UpdatePresetButtons(-1);
}

bool TfrmRepoFilter::SavePublicPresets() {
    return RunTransferOnServer(
               nullptr, server_, "Filter Preset",
               [this](TSockThread* t) { SavePublicPresetsJob(t); }, {}, {}, nullptr)
        == TTransThread::resDone;
}

void TfrmRepoFilter::SavePublicPresetsJob(TSockThread* thread) {
    TTransThread::SetResult(thread, TTransThread::resFailed);
    if (!ConnectWorker(thread)) {
        return;
    }
    TStreamData record;
    presets_->Public.SaveToStream(record);
    TCmdPacket& request = *thread->GetRequestPacket();
    request.Init(7, 12);
    TStreamData& params = request.GetParams();
    params.WriteIntegerByName(mainPrjNo_, "PRJNO");
    params.WriteStreamByName(record.Stream(), "PRESET");
    if (WorkerExchange(thread,
            { .Command = "SUB_REPO_SAVE_FILTER_PREST",
                .Operation = "Save public filter preset : PrjNo #" + std::to_string(mainPrjNo_),
                .FailText = "Fail saving" })) {
        TTransThread::SetResult(thread, TTransThread::resDone);
    }
    thread->Disconnect();
}
