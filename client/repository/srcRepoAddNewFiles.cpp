/*
 * Proposes file names for selected containers, lets the user tick and edit them, and creates the
 * ticked ones as empty files in a temporary folder. Prepare fills the list with the proposals, and
 * OK turns the ticked rows back into ANSI captions and passes them to CreateEmptyFiles. That
 * function checks all names before it touches the disk. The dialog closes with mrOk only when
 * every file was created, and the paths are then in created_; after an error it stays open so that
 * the user can correct the names.
 */
#include "client/repository/srcRepoAddNewFiles.h"

#include "client/repository/srcRepoNames.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcTaskClassID.h"
#include "foundation/Unit_FileDir.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/SafePathComponent.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr char SelectFile[] = "Please Select File";

} // namespace

// Each container gives one name per extension of its class, or its bare name when there is none.
// No dot is inserted, so the extension must bring it: "Plan" with ".txt" and ".csv" gives
// "Plan.txt" and "Plan.csv". A null class list gives bare names throughout.
std::vector<std::string> ProposeContainerFileNames(
    const std::vector<TRepoContainerRef>& containers, const TTaskClassIDList* classes) {
    std::vector<std::string> out;
    for (const TRepoContainerRef& c : containers) {
        TStringList extensions;
        if (c.StatusIconMode && !c.ClassName.empty() && classes) {
            if (const TTaskClassID* cls = classes->FindByName(c.ClassName)) {
                cls->GetExtensions(extensions);
            }
        }
        if (extensions.empty()) {
            out.push_back(c.Name);
        }
        for (const std::string& ext : extensions) {
            out.push_back(c.Name + ext);
        }
    }
    return out;
}

std::optional<std::vector<std::string>> CreateEmptyFiles(
    const std::string& folder, const std::vector<std::string>& captions, std::string& error) {
    // All captions are converted and checked in this first loop, so one bad name means that
    // neither the folder nor any file is created.
    std::vector<std::string> names;
    for (const std::string& caption : captions) {
        // A caption is a container's name or the user's edit: it must stay in the folder.
        const auto local = RepoNameToLocal(caption);
        if (!local || !plat::IsSafePathComponent(*local)) {
            error = "Invalid file name : " + PrintableRepoName(caption);
            return std::nullopt;
        }
        // Containers may share a name, so the local form is compared and a repeat is dropped: "a",
        // "b", "a" creates two files, in the order first seen.
        if (std::find(names.begin(), names.end(), *local) == names.end()) {
            names.push_back(*local);
        }
    }
    if (!ForceFolders(folder)) {
        error = "Cannot create the folder : " + folder;
        return std::nullopt;
    }
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        const std::string path = folder + (folder.ends_with('/') ? "" : "/") + name;
        // O_TRUNC empties a file already there, and O_NOFOLLOW makes the open fail when the name
        // is a link. The mode 0666 is narrowed by the process's umask.
        const int fd
            = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Files created earlier in the loop stay on disk, though the caller gets no paths for
            // them.
            error = "Cannot create the file : " + path;
            return std::nullopt;
        }
        ::close(fd);
        paths.push_back(path);
    }
    return paths;
}

TfrmAddNewRepoFiles::TfrmAddNewRepoFiles(TMyModalParentForm* parentForm, std::string tempFolder)
    : TMyModalForm(parentForm)
    , tempFolder_(std::move(tempFolder)) {
    setWindowTitle(QStringLiteral("Create files from selected container names"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(
        new QLabel(
            QStringLiteral("Tic to add files, also you can edit filename if you want "), this),
        1);
    btnEditFileName = new QPushButton(QStringLiteral("Edit Filename"), this);
    top->addWidget(btnEditFileName);
    layout->addLayout(top);
    lvNewFiles = new QListWidget(this);
    lvNewFiles->setObjectName(QStringLiteral("lvNewFiles"));
    lvNewFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts only through editItem, from the button or F2, so a double click on a row does
    // not open the editor.
    lvNewFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(lvNewFiles, 1);
    auto* bottom = new QHBoxLayout;
    chkAllFiles = new QCheckBox(QStringLiteral("All Files"), this);
    bottom->addWidget(chkAllFiles);
    bottom->addStretch();
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);
    // Only Cancel has a fixed modal result. OK goes through btnOKClick, which must be able to keep
    // the dialog open.
    SetButtonModalResult(btnCancel, mrCancel);
    connect(btnEditFileName, &QPushButton::clicked, this, [this] { btnEditFileNameClick(); });
    connect(chkAllFiles, &QCheckBox::clicked, this, [this] { chkAllFilesClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    resize(420, 360);
}

void TfrmAddNewRepoFiles::Prepare(
    const std::vector<TRepoContainerRef>& containers, const TTaskClassIDList* classes) {
    lvNewFiles->clear();
    for (const std::string& name : ProposeContainerFileNames(containers, classes)) {
        AddRow(name, {});
    }
}

QListWidgetItem* TfrmAddNewRepoFiles::AddRow(
    const std::string& name, const std::string& extension) {
    // Passing the list to the constructor appends the item and makes the list its owner, so the
    // returned pointer is valid only until the row is removed or the list cleared.
    auto* item = new QListWidgetItem(plat::AnsiCodec::ToUnicode(name + extension), lvNewFiles);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
    // Qt draws a check box only once a check state is set; the flag alone is not enough.
    item->setCheckState(Qt::Unchecked);
    return item;
}

void TfrmAddNewRepoFiles::btnEditFileNameClick() {
    QListWidgetItem* item = lvNewFiles->currentItem();
    // With extended selection a row can be current without being selected, for instance after a
    // Ctrl click deselects it, so both are tested.
    if (!item || !item->isSelected()) {
        ErrorBox(SelectFile);
        return;
    }
    lvNewFiles->editItem(item);
}

void TfrmAddNewRepoFiles::chkAllFilesClick() {
    const Qt::CheckState state = chkAllFiles->isChecked() ? Qt::Checked : Qt::Unchecked;
    // Every row is overwritten, including those ticked one by one. Ticking a row later does not
    // change the All Files box.
    for (int i = 0; i < lvNewFiles->count(); ++i) {
        lvNewFiles->item(i)->setCheckState(state);
    }
}

void TfrmAddNewRepoFiles::btnOKClick() {
    std::vector<std::string> captions;
    for (int i = 0; i < lvNewFiles->count(); ++i) {
        if (lvNewFiles->item(i)->checkState() == Qt::Checked) {
            const auto caption = plat::AnsiCodec::FromUnicode(lvNewFiles->item(i)->text());
            // No value means the text has no ANSI form, so the message is built from the Unicode
            // text instead. Nothing has been created at this point.
            if (!caption) {
                ErrorBox("Invalid file name : " + lvNewFiles->item(i)->text().toStdString());
                return;
            }
            captions.push_back(*caption);
        }
    }
    // Paths of an earlier attempt are dropped before the new one, so the failures below leave the
    // list empty.
    created_.clear();
    if (captions.empty()) {
        ErrorBox(SelectFile);
        return;
    }
    std::string error;
    const auto paths = CreateEmptyFiles(tempFolder_, captions, error);
    if (!paths) {
        ErrorBox(error);
        return;
    }
    // The paths are stored before the modal result is set, so they are in place when the dialog
    // ends.
    created_ = *paths;
    SetModalResult(mrOk);
}

void TfrmAddNewRepoFiles::keyReleaseEvent(QKeyEvent* event) {
    // F2 is the program's key for editing a name.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        btnEditFileNameClick();
        event->accept();
        return;
    }
    // Other keys, and F2 with a modifier, keep the base form's handling.
    TMyModalForm::keyReleaseEvent(event);
}
