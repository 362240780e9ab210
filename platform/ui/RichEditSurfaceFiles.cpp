// The editing surface's file formats and the text path: new, open, save, save as, export, and
// whether a document may close.
#include "platform/ui/PictureFetch.h"
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichEditSurfaceShared.h"

#include "document/RVFReadReport.h"
#include "document/RVFReader.h"
#include "document/RichView.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/FormScale.h"
#include "platform/ui/InputHold.h"
#include "platform/ui/LinkTargets.h"
#include "platform/ui/LiveSpelling.h"
#include "platform/ui/PagePictures.h"
#include "platform/ui/PageReading.h"
#include "platform/ui/RichTextExport.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/RichViewXml.h"
#include "platform/ui/SaveFileDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

// The formats a document is written in, with the filter of each.
constexpr std::pair<const char*, const char*> kFileFormats[] = {
    { "rvf", "RichView Files (*.rvf)" },
    { "html", "HTML Files (*.html)" },
    { "plaintext", "Text Files (*.txt)" },
    { "odf", "OpenDocument Text (*.odt)" },
    { "rvxml", "XML Files (*.xml)" },
};

// The bytes take the file's place whole or not at all; false with the reason in error.
bool SaveBytes(const QString& path, const QByteArray& bytes, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) >= 0 && file.commit()) {
        return true;
    }
    if (error) {
        *error = file.errorString();
    }
    return false;
}

// What the person is told of a document the reader did not read whole; empty when it was.
QString ReadNoticeText(const QString& name, const std::vector<std::string>& repairs, bool empty) {
    if (empty) {
        return QStringLiteral("%1 is empty: it opens as an empty document.").arg(name);
    }
    if (repairs.empty()) {
        return {};
    }
    QString text = QStringLiteral("%1 was not read whole:").arg(name);
    for (const std::string& repair : repairs) {
        text += QStringLiteral("\n- ") + QString::fromStdString(repair);
    }
    return text;
}

// Why a text file was not written: the character its encoding cannot hold.
QString UnencodableText(
    const QString& path, const plat::TUnencodable& refused, plat::TTextEncoding encoding) {
    const QString& c = refused.Character;
    const char32_t code = c.size() == 2 ? QChar::surrogateToUcs4(c[0], c[1]) : c[0].unicode();
    return QStringLiteral(
        "Cannot save the file %1.\nThe character \"%2\" (U+%3) in line %4 cannot be written in "
        "%5; the file was left as it was.")
        .arg(path, refused.Character, QString::number(code, 16).toUpper().rightJustified(4, u'0'),
            QString::number(refused.Line), plat::EncodingName(encoding));
}

// Runs work on a thread of its own and returns when it is done; the window goes on
// meanwhile, user input waiting.
void OffGuiThread(const std::function<void()>& work) {
    std::atomic<bool> done { false };
    std::thread worker([&] {
        work();
        done = true;
        plat::WakeWaiters();
    });
    plat::WaitPumping(
        [&] { return done.load(); }, -1, plat::NoPoll, QEventLoop::ExcludeUserInputEvents);
    worker.join();
}

// An open that takes longer shows its window after this long, well within half a second.
constexpr int kOpenProgressDelayMs = 300;

} // namespace

QString RichEditFilterOf(const QByteArray& format) {
    for (const auto& [name, filter] : kFileFormats) {
        if (format == name) {
            return QString::fromLatin1(filter);
        }
    }
    return QString::fromLatin1(kFileFormats[0].second);
}

QByteArray RichEditFormatOfFilter(const QString& filter) {
    for (const auto& [name, known] : kFileFormats) {
        if (filter == QLatin1String(known)) {
            return name;
        }
    }
    return kFileFormats[0].first;
}

// Documents -------------------------------------------------------------------------------

void TRichEditSurface::NewDocument() {
    EndOpen(); // an open still showing is abandoned
    // A new document starts on the default page, whatever the last one had.
    TCustomRichView& model = RichViewEdit1->Model();
    const TCustomRichView blank;
    model.RVData.Clear();
    model.Color = blank.Color;
    model.Background = blank.Background;
    model.LeftMargin = blank.LeftMargin;
    model.RightMargin = blank.RightMargin;
    model.TopMargin = blank.TopMargin;
    model.BottomMargin = blank.BottomMargin;
    model.MinTextWidth = blank.MinTextWidth;
    model.MaxTextWidth = blank.MaxTextWidth;
    model.BiDiMode = blank.BiDiMode;
    RichViewEdit1->Format();
    fileName_.clear();
    fileFormat_ = "rvf";
    textFormat_ = {};
    readNotice_.clear();
    pageFiles_ = {};
    live_->Restart();
    emit DocumentChanged();
}

void TRichEditSurface::BeginOpen(const QString& path) {
    EndOpen();
    // What the person types now is for the document: the focus goes there, also where the
    // window had it in a box beside the document (the log editor's title) and gives it back
    // there once a dialog closes.
    RichViewEdit1->setFocus(Qt::OtherFocusReason);
    openHold_ = std::make_unique<plat::TInputHold>(RichViewEdit1);
    // It tells, and takes neither the focus nor the keys, which wait for the document.
    openProgress_ = new QProgressDialog(
        QStringLiteral("Opening %1...").arg(QFileInfo(path).fileName()), QString(), 0, 0, this);
    openProgress_->setObjectName(QStringLiteral("OpenProgress"));
    openProgress_->setWindowTitle(QStringLiteral("Open"));
    openProgress_->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    openProgress_->setAttribute(Qt::WA_ShowWithoutActivating);
    openProgress_->setCancelButton(nullptr);
    openProgress_->setAutoClose(false);
    openProgress_->setAutoReset(false);
    openProgress_->setMinimumDuration(kOpenProgressDelayMs);
    openProgress_->setValue(0);
}

void TRichEditSurface::EndOpen() {
    if (openProgress_) {
        openProgress_->hide();
        openProgress_->deleteLater();
    }
    // The keys typed meanwhile reach the document now, in order.
    openHold_.reset();
}

bool TRichEditSurface::OpenFile(const QString& path, QString* error, bool documentFormat) {
    const QString suffix = documentFormat ? QString() : QFileInfo(path).suffix().toLower();
    const auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    BeginOpen(path);
    // A document that shows in slices ends its open when it is whole.
    const auto ended = qScopeGuard([this] {
        if (!RichViewEdit1->Loading()) {
            EndOpen();
        }
    });
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The system's reason alone ("file to open is a directory") does not say which file.
        return fail(QStringLiteral("Error loading file.\n%1: %2")
                        .arg(QFileInfo(path).fileName(), file.errorString()));
    }
    QByteArray bytes;
    OffGuiThread([&] { bytes = file.readAll(); });
    QByteArray format = "rvf";
    plat::TTextFileFormat textFormat;
    QString notice;
    if (suffix == u"xml") {
        format = "rvxml";
        // Loading replaces the styles; other programs' XML is refused with the reason.
        auto model = std::make_unique<TCustomRichView>();
        model->Style = RichViewEdit1->Model().Style;
        QString why;
        if (!ReadRichViewXml(bytes, *model, false, &why)) {
            return fail(why);
        }
        RichViewEdit1->ShowModel(std::move(model));
        RichViewEdit1->FinishLoading();
    } else if (suffix == u"htm" || suffix == u"html") {
        format = "html";
        RichViewEdit1->Clear();
        plat::TReadBorders borders;
        RichViewEdit1->setHtml(plat::PageSource(bytes, &borders));
        // What the page is read as is the document opened, not an edit to undo.
        RichViewEdit1->document()->setUndoRedoEnabled(false);
        plat::DocumentOfPage(*RichViewEdit1->document(), RichViewEdit1->LineFormat(), borders);
        RichViewEdit1->document()->setUndoRedoEnabled(true);
        // An exported page's pictures lie beside it; those of the web are fetched.
        plat::LoadPagePictures(*RichViewEdit1->document(), QFileInfo(path).absolutePath());
        pictures_->FetchMissing();
    } else if (suffix == u"txt") {
        format = "plaintext";
        // Saved back in the encoding and line ends it is read in; a large text shows in
        // slices, as a large document does.
        plat::TTextFileContent content;
        OffGuiThread([&] { content = plat::DecodeTextFile(bytes); });
        RichViewEdit1->setReadOnly(true);
        RichViewEdit1->ShowPlainText(content.Text);
        if (!RichViewEdit1->Loading()) {
            RichViewEdit1->setReadOnly(false);
        }
        textFormat = content.Format;
    } else {
        // Whatever the extension, the document format; a failed read keeps what was shown.
        // A large document is read on a worker while the window goes on.
        auto model = std::make_unique<TCustomRichView>();
        model->Style = RichViewEdit1->Model().Style;
        bool read = false;
        std::string why;
        std::vector<std::string> repairs;
        OffGuiThread([&] {
            plat::MemoryStream stream(bytes.toStdString());
            const TRVFReadStatus status = model->ReadRvfStream(stream);
            read = status.Success;
            why = status.Error;
            repairs = RvfReadRepairs(status);
        });
        if (!read) {
            return fail(QStringLiteral("Error loading file.\n%1 is not a RichView document: %2.")
                            .arg(QFileInfo(path).fileName(), QString::fromStdString(why)));
        }
        notice = ReadNoticeText(QFileInfo(path).fileName(), repairs, bytes.isEmpty());
        // A large document shows in slices; editing starts when it is whole.
        RichViewEdit1->setReadOnly(true);
        RichViewEdit1->ShowModel(std::move(model));
        if (!RichViewEdit1->Loading()) {
            RichViewEdit1->setReadOnly(false);
        }
    }
    fileName_ = path;
    fileFormat_ = format;
    textFormat_ = textFormat;
    readNotice_ = notice;
    pageFiles_ = {};
    RichViewEdit1->document()->setModified(false);
    rvActionOpen1OpenFile();
    emit DocumentChanged();
    return true;
}

void TRichEditSurface::rvActionOpen1OpenFile() {
    const QTextBlock first = RichViewEdit1->cursorForPosition(QPoint(0, 0)).block();
    live_->Restart(first);
}

bool TRichEditSurface::SaveFile(const QString& path, QString* error, const QByteArray& format) {
    if (saving_) {
        if (error) {
            *error = QStringLiteral("Cannot save the file %1 while the document is being saved.")
                         .arg(path);
        }
        return false;
    }
    // The save processes events while it reads and writes the document: what the person
    // does meanwhile waits for its end, so that the file holds the document as it was.
    const QScopedValueRollback saving(saving_, true);
    const plat::TInputHold hold(RichViewEdit1);
    const QByteArray as = format.isEmpty() ? fileFormat_ : format;
    if (as != "rvf") {
        if (!ExportFile(path, as, error)) {
            return false;
        }
    } else {
        RichViewEdit1->UpdateModel(true);
        // The model is plain data, which nothing changes while user input waits: it is written
        // and synced to the disk on a worker, as that may take long on a busy disk.
        const std::string name = QFile::encodeName(path).toStdString();
        bool saved = false;
        OffGuiThread([&] {
            plat::MemoryStream stream;
            saved = RichViewEdit1->Model().WriteRvfStream(stream)
                && plat::WriteFileAtomic(name, stream.Bytes());
        });
        if (!saved) {
            if (error) {
                *error = QStringLiteral("Cannot save the file %1.").arg(path);
            }
            return false;
        }
    }
    fileName_ = path;
    fileFormat_ = as;
    RichViewEdit1->document()->setModified(false);
    emit DocumentChanged();
    return true;
}

bool TRichEditSurface::InsertFile(const QString& path, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) {
            *error = why;
        }
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(file.errorString());
    }
    const QByteArray bytes = file.readAll();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"rvf") {
        std::string why;
        if (!RichViewEdit1->InsertRvfAtCaret(bytes, &why)) {
            return fail(QStringLiteral("Error loading file.\n%1 is not a RichView document: %2.")
                            .arg(QFileInfo(path).fileName(), QString::fromStdString(why)));
        }
    } else if (suffix == u"xml") {
        TCustomRichView piece;
        piece.Style = RichViewEdit1->Model().Style;
        QString why;
        if (!ReadRichViewXml(bytes, piece, true, &why)) {
            return fail(why);
        }
        plat::MemoryStream rvf;
        piece.WriteRvfStream(rvf);
        RichViewEdit1->InsertRvfAtCaret(
            QByteArray(rvf.Bytes().data(), static_cast<qsizetype>(rvf.Bytes().size())));
    } else if (suffix == u"htm" || suffix == u"html") {
        // The page asks the editor for what it names, which reads no file by itself; those
        // beside the page are read as Open reads them, those of the web are fetched.
        QTextDocument page(RichViewEdit1);
        plat::TReadBorders borders;
        page.setHtml(plat::PageSource(bytes, &borders));
        plat::DocumentOfPage(page, RichViewEdit1->LineFormat(), borders);
        plat::LoadPagePictures(page, QFileInfo(path).absolutePath());
        RichViewEdit1->InsertDocumentAtCaret(page);
        pictures_->FetchMissing();
    } else {
        RichViewEdit1->insertPlainText(plat::DecodeTextFile(bytes).Text);
    }
    return true;
}

QString TRichEditSurface::AskSaveAsPath(QWidget* parent, QByteArray* format) const {
    QStringList filters { RichEditFilterOf("rvf") };
    QString filter = RichEditFilterOf(fileFormat_);
    if (!filters.contains(filter)) {
        filters.append(filter);
    }
    const QString path = plat::AskSaveFileName(parent, QStringLiteral("Save As"),
        fileName_.isEmpty() ? QString::fromLatin1(kDefaultFileName) : fileName_, filters, &filter);
    if (format) {
        *format = RichEditFormatOfFilter(filter);
    }
    return path;
}

bool TRichEditSurface::ExportFile(const QString& path, const QByteArray& format, QString* error) {
    RichViewEdit1->FinishLoading();
    if (format == "rvxml") {
        RichViewEdit1->UpdateModel();
        return SaveBytes(path, WriteRichViewXml(RichViewEdit1->Model()), error);
    }
    if (format == "html") {
        return plat::ExportHtml(*RichViewEdit1->document(), path, error, &pageFiles_);
    }
    if (format == "plaintext") {
        const auto bytes
            = plat::EncodeTextFile(plat::ExportPlainText(*RichViewEdit1->document()), textFormat_);
        if (const auto* refused = std::get_if<plat::TUnencodable>(&bytes)) {
            if (error) {
                *error = UnencodableText(path, *refused, textFormat_.Encoding);
            }
            return false;
        }
        return SaveBytes(path, std::get<QByteArray>(bytes), error);
    }
    QTextDocumentWriter writer(path, format);
    if (!writer.write(RichViewEdit1->document())) {
        if (error) {
            *error = plat::WriterFailureText(writer);
        }
        return false;
    }
    return true;
}

bool TRichEditSurface::MayCloseDocument(
    const TAsk& ask, const std::function<bool()>& save, bool changedBeside) const {
    if (!changedBeside && !RichViewEdit1->document()->isModified()) {
        return true;
    }
    const QString name
        = QFileInfo(fileName_.isEmpty() ? QString::fromLatin1(kDefaultFileName) : fileName_)
              .fileName();
    switch (ask(QMessageBox::Question, QStringLiteral("Confirm"),
        QStringLiteral("Save changes to %1?").arg(name),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return save();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}
