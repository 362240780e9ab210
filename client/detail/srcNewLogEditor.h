#pragma once

#include "client/detail/srcNewLogEditorRules.h"
#include "client/session/srcMyModalForm.h"
#include "foundation/srcConfFile.h"
#include "foundation/srcPrjDataLog.h"
#include "platform/ui/ImageList.h"

#include <QColor>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenuBar;
class QRadioButton;
class QToolButton;
class TDropFiles;
class TRichEditSurface;
class TSockThread;
class TCustomRichView;
class TTaskBase;
class TTaskLogProcess;
class TfrTaskIcons;
namespace plat {
class ScreenSampler;
}

// The window in which a container log is written: a new log, a reply or a change. The
// editing surface with a title panel (title, author, kind, icon, title colours,
// attachments); Submit sends the log and, once the server took it, closes the window.
// One window per log; any number may be open. GUI thread, except the two workers, which
// work on values captured before the run.
class TfrmNewLogEditor : public TMyModalParentForm {
    Q_OBJECT
public:
    explicit TfrmNewLogEditor(QWidget* parent = nullptr);
    ~TfrmNewLogEditor() override;

    // detail is the Logs tab that opened the window; the window notices when it goes.
    void PrepareNew(TTaskLogProcess* detail, const TTaskBase& task, const TSvrInfo& server, uint8_t icon,
        bool ia, bool mc, bool au, int32_t replyLevel, int32_t replySeq, int32_t refLogNo,
        const std::string& title);
    // False, after a message, when the log's cached body cannot be read whole: only such a
    // body may be sent back in place of the stored one.
    bool PrepareModify(TTaskLogProcess* detail, const TTaskBase& task, const TSvrInfo& server,
        int32_t replyCount, bool im, bool mc, bool au, const TTaskLogHead& head);

    void SetWindowTitle(const QString& caption);
    void UpdatePriorityDisplay();
    void AddAttachments(const QStringList& paths);
    void SetTitleColors(int32_t font, int32_t background);
    void UpdateTitleColors();
    void DisableEditing();
    void EnableEditing();

    // Handlers.
    void btnSubmitClick();
    void mitExitClick();
    void mitAttachFilesClick();
    void btnPriorityClick();
    void etTitleChange();
    void rdoInteractionMouseDown();
    void rdoManifestMouseDown();
    void pnlFontColorClick(QFrame* panel);
    void imgPickFontColorMouseDown(QLabel* image);
    void imgPickFontColorMouseUp();
    void PickerTick();
    void lvAttachKeyDown(int key);
    void RichViewEdit1Jump(const QString& target);
    bool FormCloseQuery();
    // Anything of the draft changed since it was prepared: its document or a field beside it.
    bool DraftChanged() const;
    // Before an Exit by the user or another user's sign-in: the close's question, and the
    // window goes unless the user keeps it (false).
    bool LetDraftGo();

    // The rows of lvAttach, in list order.
    std::vector<TAttachRow> AttachRows() const;
    TLogEditMode Mode() const { return mode_; }
    const TTaskLogHead& Head() const { return head_; }
    const std::vector<std::string>& RemovedFiles() const { return removed_; }
    bool Busy() const { return busy_; }
    // The icon chosen in the icon frame, 0 when none is.
    uint8_t SelectedIcon() const;
    int32_t TitleFontColor() const;
    int32_t TitleBgColor() const;
    // The log's cache folder ("" before the window knows the log).
    std::string LogCacheFolder() const;

    // The result of the last submission run (0 done, 1 failed, 2 cancelled).
    uint8_t LastRunResult() const { return lastRun_; }

    TRichEditSurface* Surface;
    QMenuBar* MainMenu1;
    QWidget* pnlTitle;
    QLineEdit* etTitle;
    QLabel* lblName;
    QRadioButton* rdoInteraction;
    QRadioButton* rdoManifest;
    TfrTaskIcons* frTaskIcons1;
    QFrame* pnlPrioritySelector;
    QLabel* imgPriority;
    QLabel* lblPriority;
    QToolButton* btnPriority;
    QGroupBox* gbColors;
    QFrame* pnlFontColor;
    QFrame* pnlBgColor;
    QLabel* imgPickFontColor;
    QLabel* imgPickBGColor;
    QListWidget* lvAttach;
    QToolButton* btnAttachFiles;
    QToolButton* btnSubmit;
    QFileDialog* od;
    QAction* mitSubmit;
    QAction* mitAttachFiles;
    QAction* mitExit;

    // Every question and message of the window (tests answer them).
    std::function<QMessageBox::StandardButton(QMessageBox::Icon icon, const QString& caption,
        const QString& text, QMessageBox::StandardButtons buttons)>
        Ask;
    // The Attach dialog: the folder it opens in; the chosen files (tests answer it).
    std::function<QStringList(const QString& folder)> ChooseFiles;
    // The colour dialog preset to a colour; nothing when cancelled (tests answer it).
    std::function<std::optional<QColor>(const QColor& initial)> ChooseColor;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a submission works on, captured on the GUI thread before the run; the worker writes
    // only Head and Done, which the GUI thread reads once the run has ended.
    struct Submission {
        TLogEditMode Mode = TLogEditMode::New;
        TLogRequestIds Ids;
        TTaskLogHead Head;
        TSubmitHead Values;
        std::vector<TAttachRow> Rows;
        std::vector<std::string> Removed;
        // The bridged document as the document format writes it, and the empty model with
        // the editor's sheet the worker reads it into: the worker's own copy.
        std::string Document;
        std::shared_ptr<TCustomRichView> Model;
        std::string Text;
        std::string TaskFolder;
        bool Done = false;
    };

    void FormCreate();
    void buildTitlePanel();
    void buildMenus();
    void Prepare(TTaskLogProcess* detail, const TTaskBase& task, const TSvrInfo& server);
    // To the current sign-in, kept over a lost connection.
    void bindToSession();
    void ApplyEnabling(const TLogEditorEnabling& enabling);
    void SelectIcon(uint8_t icon);
    void AddRow(const TAttachRow& row);
    void SetPanelColor(QFrame* panel, const QColor& color);
    QColor PanelColor(const QFrame* panel) const;
    bool CaptureSubmission(Submission& s);
    void AddLogWorker(TSockThread* thread);
    void ModifyLogWorker(TSockThread* thread);
    void SubmitWorker(TSockThread* thread, bool modify);
    bool SaveDocument();
    TLogDraftFields DraftFields() const;

    TLogEditMode mode_ = TLogEditMode::New;
    QPointer<TTaskLogProcess> detail_;
    int32_t prjNo_ = 0;
    int32_t mainPrjNo_ = 0;
    int32_t taskNo_ = 0;
    QString taskName_;
    TSvrInfo server_;
    TTaskLogHead head_;
    std::vector<std::string> removed_;
    TLogDraftFields prepared_; // the fields as prepared, or as last sent
    std::unique_ptr<TDropFiles> dropFiles_;
    std::unique_ptr<plat::ScreenSampler> sampler_;
    QTimer picker_;
    QFrame* pickTarget_ = nullptr;
    // No screen to read: the desktop portal picks instead.
    bool portalPick_ = false;
    plat::ImageList taskIcons_;
    bool busy_ = false;
    // The draft has been answered for, or the program ends: the window goes without asking.
    bool settled_ = false;
    uint64_t sessionNo_ = 0; // the sign-in the window belongs to
    uint8_t lastRun_ = 0;
    std::unique_ptr<Submission> submission_;
};
