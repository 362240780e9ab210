#pragma once

#include "client/repository/srcRepoFilter.h"

#include <string>

// A keyword memo's text: one keyword a line, "+" includes and "-" excludes, a line without
// a sign includes; lines are trimmed and lower-cased, empty ones and a lone sign skipped.
void ReadKeywords(const std::string& text, TStringList& include, TStringList& exclude);
// "+" and each include keyword, then "-" and each exclude keyword, one a line.
std::string WriteKeywords(const TStringList& include, const TStringList& exclude);

// Edit and delete of the chosen preset (combined index, -1 none): a public one only for
// administrators, a private one always.
bool PresetButtonsEnabled(const TRepoFilterPresets& presets, int index, bool isAdmin);

#include "foundation/srcConfFile.h"

#include <functional>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TMessengerTree;
class TSockThread;
class TfrPermission;
class TfrmSelectUser;

// The name and kind of a preset.
class TfrmRepoFilterPreset : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRepoFilterPreset(QWidget* parent);
    // A public kind may be chosen only when editable says so.
    void Init(const std::string& name, bool isPrivate, bool editable, bool mayChoosePublic);
    std::string Name() const;
    bool IsPrivate() const;

    QLineEdit* edtName;
    QRadioButton* rbPrivate;
    QRadioButton* rbPublic;
    QPushButton* btnOK;
};

// The filter's values and its presets, edited in one dialog.
class TfrmRepoFilter : public QDialog {
    Q_OBJECT
public:
    // The picker and the user tree of the permission entries belong to the main window.
    TfrmRepoFilter(
        QWidget* parent, bool isAdmin, TfrmSelectUser& picker, const TMessengerTree& users);

    void Init(const TRepoFilterProc& filter, TSvrInfo server, std::string presetsPath,
        int presetIndex, int32_t mainPrjNo, TRepoFilterPresets* presets);
    // The dialog's values into the filter (its lists, operators and states).
    void GetFilter(TRepoFilterData& filter) const;
    bool PresetsChanged() const { return presetsChanged_; }

    void ReadDirFilter(TDirFilterData& dir) const;
    void ReadFileFilter(TFileFilterData& file) const;
    void WriteDirFilter(const TDirFilterData& dir);
    void WriteFileFilter(const TFileFilterData& file);
    void UpdatePresetButtons(int index);
    // A typed line that the code page cannot hold: its box, and the memo's cursor on it.
    // False when every line can be kept.
    bool RefuseUnwritableLines();
    void cmbPresetChange();
    void btnResetClick();
    void btnNewPresetClick();
    void btnEditPresetClick();
    void btnDelPresetClick();
    // (7,12) with the public list: false, after its box, when it was not saved.
    bool SavePublicPresets();
    void SavePublicPresetsJob(TSockThread* thread);

    // The preset dialog's answer (tests answer for it): false for Cancel.
    std::function<bool(TfrmRepoFilterPreset& dialog)> RunPresetDialog;

    QPlainTextEdit* memDirName;
    QPlainTextEdit* memDirOwners;
    QPushButton* btnAddDirMe;
    TfrPermission* frDirPermission;
    QComboBox* cmbDirStatus;
    QCheckBox* chkDirShowSub;
    QCheckBox* ChkHideExcludeChildren;
    QPlainTextEdit* memFileName;
    QPlainTextEdit* memFileOwners;
    QPushButton* btnAddFileMe;
    QComboBox* cmbFileDateOP;
    QDateEdit* dtpFileDate;
    QComboBox* cmbFileSizeOP;
    QSpinBox* seFileSize;
    QComboBox* cmbFileStatus;
    QComboBox* cmbPreset;
    QPushButton* btnNewPreset;
    QPushButton* btnEditPreset;
    QPushButton* btnDelPreset;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QPushButton* btnReset;

private:
    void fillPresetBox();
    // The list of the preset sorted and saved where it lives; false when that failed.
    bool saveList(bool isPublic);
    void updateEnabled();

    bool isAdmin_;
    TSvrInfo server_;
    std::string presetsPath_;
    int32_t mainPrjNo_ = 0;
    TRepoFilterPresets* presets_ = nullptr;
    bool presetsChanged_ = false;
};
