#pragma once

#include "client/repository/srcRepository.h"
#include "client/session/srcMyModalForm.h"

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TTaskClassIDList;

// The file names proposed for the containers: the name, or in status-icon mode with a
// known class of extensions the name followed by each extension as the class writes it.
std::vector<std::string> ProposeContainerFileNames(
    const std::vector<TRepoContainerRef>& containers, const TTaskClassIDList* classes);

// The ticked captions, each once and in order, as empty files in the folder (made with its
// parents; an existing file is emptied). Nothing is written when a caption is not one plain
// file-name component: error names it.
std::optional<std::vector<std::string>> CreateEmptyFiles(
    const std::string& folder, const std::vector<std::string>& captions, std::string& error);

// Proposes file names made of the selected containers' names; the ticked ones are created
// empty in the "Temp" folder for upload.
class TfrmAddNewRepoFiles : public TMyModalForm {
    Q_OBJECT
public:
    TfrmAddNewRepoFiles(TMyModalParentForm* parentForm, std::string tempFolder);

    void Prepare(const std::vector<TRepoContainerRef>& containers, const TTaskClassIDList* classes);
    QListWidgetItem* AddRow(const std::string& name, const std::string& extension);
    void btnEditFileNameClick();
    void chkAllFilesClick();
    void btnOKClick();

    // The created files, read after OK.
    const std::vector<std::string>& CreatedFiles() const { return created_; }

    QPushButton* btnEditFileName;
    QListWidget* lvNewFiles;
    QCheckBox* chkAllFiles;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    std::string tempFolder_;
    std::vector<std::string> created_;
};
