/*
 * Sends the edited container log to the server and keeps a local copy of what was accepted. The
 * submit click first copies title, colours, attachments and document out of the widgets into a
 * Submission, then runs a worker that takes its input from that copy. The worker prepares and
 * checks the whole request before it connects, so an unreadable file or a size over the limit
 * costs no connection. The outcome comes back through the same Submission: Head and Done are set
 * after a successful exchange, and the click handler then updates the window and closes it.
 */
#include "client/detail/srcNewLogEditor.h"

#include "client/detail/srcLogBody.h"
#include "client/detail/srcPrjTaskLog.h"
#include "client/session/srcClientConfig.h"
#include "client/session/srcErrMsgBox.h"
#include "client/session/srcSessionConst.h"
#include "client/session/srcSessionWindows.h"
#include "client/session/srcSyncProcs.h"
#include "client/session/srcTransProgress.h"
#include "client/session/srcWorkerExchange.h"
#include "document/RVFReader.h"
#include "document/RVUnusedStyles.h"
#include "document/RichView.h"
#include "foundation/CmdPacket.h"
#include "foundation/Packet.h"
#include "foundation/Unit_EncDec.h"
#include "foundation/Unit_FileDir.h"
#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "foundation/Unit_Utils.h"
#include "foundation/srcClientSock.h"
#include "platform/core/AnsiCodec.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichViewControl.h"

#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>

namespace {

constexpr uint16_t SubAddLog = 5;
constexpr uint16_t SubModifyLog = 10;

// The first argument is a plain prefix, not a printf pattern, so percent signs in it or in the
// title are copied as they are. "New Log : ", "Plan", 3, 7 and 12 give "New Log : Plan
// (Prj:3,Task:7,Log:12)". Three numbers of 11 characters need 51 bytes with the fixed text, so the
// buffer has room.
std::string Formatted(const char* format, const std::string& title, int32_t prj, int32_t task, int32_t log) {
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "(Prj:%d,Task:%d,Log:%d)", prj, task, log);
    return std::string(format) + title + " " + numbers;
}

} // namespace


// Both refusals come before the first write to s, so a false return leaves it untouched, with the
// focus back on the title.
bool TfrmNewLogEditor::CaptureSubmission(Submission& s) {
    // 1 and 2: the title as the server stores it.
    const std::optional<std::string> typed = plat::AnsiCodec::FromUnicode(etTitle->text());
    if (!typed) {
        Ask(QMessageBox::Critical, QStringLiteral("Error"),
            QStringLiteral("The title holds a character that cannot be sent (code page %1).\nPlease change the title.")
                .arg(QString::fromStdString(plat::AnsiCodec::CodePage())),
            QMessageBox::Ok);
        etTitle->setFocus();
        return false;
    }
    // Decoding comes before trimming, so blanks that decoding brings to either end are cut as
    // well.
    std::string title = PercentDecode(*typed);
    const auto first = title.find_first_not_of(' ');
    // For "  Plan A " first is 2 and the last non-blank is at 7, so 7 - 2 + 1 = 6 characters
    // remain. A title of blanks has no first position and must not reach substr, which throws on
    // npos. Tabs are not trimmed.
    title = first == std::string::npos ? std::string() : title.substr(first, title.find_last_not_of(' ') - first + 1);
    etTitle->setText(plat::AnsiCodec::ToUnicode(title));
    if (title.empty()) {
        Ask(QMessageBox::Critical, QStringLiteral("Error"), QStringLiteral("Please Insert Container Log Title"),
            QMessageBox::Ok);
        etTitle->setFocus();
        return false;
    }
    s.Mode = mode_;
    s.Ids = { prjNo_, mainPrjNo_, taskNo_ };
    s.Head = head_;
    s.Values.Title = title;
    s.Values.Icon = SelectedIcon();
    s.Values.Manifest = rdoManifest->isChecked();
    s.Values.FontColor = TitleFontColor();
    s.Values.BgColor = TitleBgColor();
    // Without a main connection the author fields keep their initial values.
    if (TSockClient* main = MainConnection()) {
        s.Values.AuthorID = main->UserID;
        s.Values.AuthorNo = main->UserNo;
    }
    s.Rows = AttachRows();
    s.Removed = removed_;
    // 3: the model as the document stands; the worker drops the styles it does not use.
    Surface->RichViewEdit1->UpdateModel();
    plat::MemoryStream document;
    Surface->RichViewEdit1->Model().WriteRvfStream(document);
    s.Document = document.Bytes();
    // The worker reads the document bytes into this second model, so dropping unused styles there
    // does not touch the model the editor shows.
    s.Model = EmptyModelLike(Surface->RichViewEdit1->Model());
    s.Text = LogSearchText(Surface->RichViewEdit1->document()->toPlainText());
    s.TaskFolder = ClientConfig ? ClientConfig->GetCacheFolder(prjNo_, mainPrjNo_, 'T', -1, taskNo_) : std::string();
    return true;
}

void TfrmNewLogEditor::btnSubmitClick() {
    if (busy_ || sessionNo_ != CurrentSessionNo()) {
        return;
    }
    auto s = std::make_unique<Submission>();
    if (!CaptureSubmission(*s)) {
        return;
    }
    // A member, because the worker reaches the submission through the window. It is replaced only
    // once the capture has succeeded.
    submission_ = std::move(s);
    const bool modify = mode_ == TLogEditMode::Modify;
    QPointer<TfrmNewLogEditor> self(this);
    lastRun_ = RunTransferOnServer(
        nullptr, server_, modify ? "Modify Container" : "Add Container",
        [this, modify](TSockThread* thread) {
            if (modify) {
                ModifyLogWorker(thread);
            } else {
                AddLogWorker(thread);
            }
        },
        [this](TSockThread*) { DisableEditing(); }, [this](TSockThread*) { EnableEditing(); }, nullptr);
    if (!self) {
        return;
    }
    // After a failure the captured copy is dropped and the window stays open with its contents, so
    // the next click captures everything afresh.
    const bool done = lastRun_ == TTransThread::resDone && submission_->Done;
    if (!done) {
        submission_.reset();
        return;
    }
    // Head and mode are copied out first, because the reset below frees the submission that holds
    // them.
    head_ = submission_->Head;
    const TLogEditMode mode = submission_->Mode;
    submission_.reset();
    if (detail_) {
        detail_->LogSubmitted(mode, prjNo_, taskNo_, head_);
    }
    // Sent: nothing is left to save.
    Surface->RichViewEdit1->document()->setModified(false);
    prepared_ = DraftFields();
    close();
}

void TfrmNewLogEditor::AddLogWorker(TSockThread* thread) {
    SubmitWorker(thread, false);
}

void TfrmNewLogEditor::ModifyLogWorker(TSockThread* thread) {
    SubmitWorker(thread, true);
}

// Works in a fixed order: read the new files, rebuild and encode the body, test the size, connect,
// exchange, save locally. Each step relies on the ones before it.
void TfrmNewLogEditor::SubmitWorker(TSockThread* thread, bool modify) {
    // Failure is set in advance, so each early return below reports it without further work; the
    // end of the success path overwrites it.
    TTransThread::SetResult(thread, TTransThread::resFailed);
    Submission& s = *submission_;
    auto* trans = dynamic_cast<TTransThread*>(thread);
    const auto status = [trans](const std::string& text) {
        if (trans) {
            trans->SetStatusText(text);
        }
    };
    // 2: every new file is read before anything goes out.
    const TSubmitFiles files = CollectSubmitFiles(s.Rows);
    if (!files.Unreadable.isEmpty()) {
        SyncMessageBox("Can not read file (" + files.Unreadable.toStdString() + ")", "Error", MB_ICONSTOP, thread);
        return;
    }
    plat::MemoryStream document(s.Document);
    if (!s.Model->ReadRvfStream(document).Success) {
        // Our own writing read back: a failure here is a fault, and nothing half is sent.
        WriteLog("Error : Prepare Container Log body", 3);
        SyncMessageBox(modify ? "Fail Modifing Container Log" : "Fail adding new Container Log", "Error",
            MB_ICONSTOP, thread);
        return;
    }
    // Must run before EncodeLogBody, or the unused styles would be sent and counted in the body
    // size.
    DeleteUnusedStyles(*s.Model);
    plat::MemoryStream body;
    {
        TStreamData record(body);
        EncodeLogBody(*s.Model, record);
    }
    TTaskLogHead head = s.Head;
    // The head is filled as a copy. s.Head keeps the values from before the edit, which the modify
    // request still compares with, and it is replaced only on success.
    FillSubmitHead(head, s.Mode, s.Values, files, body.Size());
    // 3: the limit holds before any connection.
    if (const auto refusal = LogSizeRefusal(files.Total + body.Size())) {
        // The limit is tested on the new files and the encoded body together; the search text is
        // not part of the sum.
        SyncMessageBox(*refusal, "Connect Fail", MB_ICONSTOP, thread);
        return;
    }
    // 4 and 5.
    if (!ConnectWorker(thread)) {
        return;
    }
    TSockClient& client = *thread->GetSockClient();
    TCmdPacket& packet = *thread->GetRequestPacket();
    TCmdPacket& reply = *thread->GetReplyPacket();
    packet.Init(CmdProject, modify ? SubModifyLog : SubAddLog);
    plat::MemoryStream text(s.Text);
    if (modify) {
        // The third argument tells whether the manifest mark changed: a log stored without it and
        // now submitted with it gives true, an unchanged mark gives false.
        WriteModifyLogRequest(packet.GetParams(), s.Ids, s.Head.Manifest != s.Values.Manifest, head, s.Removed,
            body, text);
    } else {
        WriteAddLogRequest(packet.GetParams(), s.Ids, head, body, text);
    }
    // 6 and 7: request, first reply, one frame per new file, second reply.
    const TSubmitFailure sendFailure = SubmitFailureOf(modify, true, 0, s.Ids, head.LogNo);
    TRequestTexts texts { {}, {}, {}, sendFailure.Message };
    texts.SendLine = sendFailure.LogLine;
    // The lambda holds references to locals of this method, so texts must not be kept beyond the
    // exchange below.
    texts.StatusFailure = [&](int replyStatus, TStreamData&) -> std::optional<TRequestFailure> {
        const TSubmitFailure failure
            = SubmitFailureOf(modify, false, replyStatus, s.Ids, head.LogNo);
        return TRequestFailure { failure.LogLine, failure.Message };
    };
    // Sends the files in the order of files.Uploads. A false return reports to the exchange that
    // the sending broke off.
    const auto sendFiles = [&] {
        for (const TUploadFile& file : files.Uploads) {
            status(file.Name + " (" + FormatByteSize(file.Size) + ")");
            // A frame that did not go out leaves the server waiting for it: stop here.
            if (client.SendFile(file.Path) != 1) {
                return false;
            }
        }
        return true;
    };
    // 8.
    if (WorkerExchange(thread, texts, { {}, sendFiles }) && !thread->Terminated()) {
        TStreamData& fields = reply.GetParams();
        fields.Rewind();
        // A new log learns its number from the reply, while a modified one keeps the number it
        // had. The fields are rewound before each read by name, so neither read depends on where
        // the other stopped.
        const int32_t logNo = modify ? head.LogNo : fields.ReadIntegerByName("NO");
        fields.Rewind();
        const TDateTime lastUp = fields.ReadDateTimeByName("LASTUP");
        ApplySubmitReply(head, s.Mode, logNo, lastUp);
        status("Save Container Logs");
        // By now the server has accepted the log, so a failed local write is only logged and the
        // submission still counts as done. An empty folder name skips the copy.
        if (!s.TaskFolder.empty()) {
            // No separator is added after TaskFolder, so it has to end in one: "cache/" and log 12
            // give "cache/12/", with "cache/12/files/" for the attachments.
            const std::string folder = s.TaskFolder + std::to_string(head.LogNo) + "/";
            client.ForceDirs(folder + "files/");
            const std::string path = folder + LogBodyFileName;
            if (plat::WriteFileAtomic(path, body.Bytes())) {
                // The local copy takes the server's update time instead of the time of writing.
                SetFileDateTime(path, lastUp);
            } else {
                WriteLog("Error : Save Container Log " + path, 3);
            }
        }
        s.Head = head;
        s.Done = true;
        TTransThread::SetResult(thread, TTransThread::resDone);
        WriteLog(Formatted(modify ? "Modify Log : " : "New Log : ", head.Title, s.Ids.PrjNo, s.Ids.TaskNo, head.LogNo), 0);
    }
    // 9: the exchange told its failure.
    // 10.
    thread->Disconnect();
}
