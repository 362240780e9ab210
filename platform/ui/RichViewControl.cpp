#include "platform/ui/RichViewControl.h"

#include "platform/ui/LinkHover.h"

#include "document/RVFReader.h"
#include "document/RVItem.h"
#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "platform/core/Synchronize.h"
#include "platform/ui/FindOptions.h"
#include "platform/ui/ParagraphBorders.h"
#include "platform/ui/RichViewBridge.h"
#include "platform/ui/RichViewBridgeShared.h"
#include "platform/ui/RichViewFormats.h"
#include "platform/ui/RichViewObjects.h"
#include "platform/ui/RichViewPageBreaks.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QPrinter>
#include <QTextFrame>
#include <QTextList>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextObjectInterface>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

QTextDocument::FindFlags FindFlagsOf(unsigned options) {
    QTextDocument::FindFlags flags;
    if (options & rvseoMatchCase) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    if (options & rvseoWholeWord) {
        flags |= QTextDocument::FindWholeWords;
    }
    if (!(options & rvseoDown)) {
        flags |= QTextDocument::FindBackward;
    }
    return flags;
}

void CopyImages(const QTextDocument& from, QTextDocument& to) {
    for (QTextBlock b = from.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) {
                const QUrl name(f.toImageFormat().name());
                to.addResource(QTextDocument::ImageResource, name,
                    from.resource(QTextDocument::ImageResource, name));
            }
        }
    }
}

} // namespace

namespace {
// Long enough that layout between slices costs little, short enough never to be felt: a
// slice's insertion takes two or three times its estimate now and then, as the document
// grows, so the estimate is kept well under what a person would feel.
constexpr qint64 kSliceMs = 15;

// Where a slice of about chars from from ends: at a line's end where one is near, so no
// paragraph is split across two, and never inside a CR LF or a surrogate pair, which two
// insertions would read as two line ends or two broken characters.
qsizetype SliceEnd(const QString& text, qsizetype from, qsizetype chars) {
    qsizetype end = from + std::min(chars, text.size() - from);
    if (end >= text.size()) {
        return end;
    }
    const qsizetype line = text.lastIndexOf(u'\n', end);
    if (line > from + (end - from) / 2) {
        return line + 1;
    }
    if ((text[end - 1] == u'\r' && text[end] == u'\n') || text[end - 1].isHighSurrogate()) {
        ++end;
    }
    return end;
}
} // namespace

TRichView::TRichView(QWidget* parent)
    : QTextEdit(parent)
    , model_(std::make_unique<TCustomRichView>()) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    objectHandler_ = new plat::RichViewObjectHandler(this);
    InstallHandler(document());
    // A paragraph that names no direction runs left to right, as in the control the format
    // comes from. Left to Qt's guess, every change relaid each paragraph after it by reading
    // its text for a direction: 20 ms a key at the start of a 5 MB document.
    QTextOption option = document()->defaultTextOption();
    option.setTextDirection(Qt::LeftToRight);
    document()->setDefaultTextOption(option);
}

TRichView::~TRichView() = default;

TRVStyle& TRichView::Style() {
    return model_->Style;
}

void TRichView::InstallHandler(QTextDocument* doc) {
    doc->documentLayout()->registerHandler(
        plat::kRichViewObjectType, objectHandler_);
}

void TRichView::Print(QPrinter& printer) {
    FinishLoading();
    // A copy laid out on the printer's page: Qt would add margins of its own to the
    // page's and print the screen's layout formats with the text.
    std::unique_ptr<QTextDocument> copy(document()->clone(this));
    InstallHandler(copy.get());
    copy->documentLayout()->setPaintDevice(&printer);
    copy->setDocumentMargin(0);
    QTextFrameFormat root = copy->rootFrame()->frameFormat();
    root.setMargin(0);
    copy->rootFrame()->setFrameFormat(root);
    copy->setPageSize(printer.pageLayout().paintRectPixels(printer.resolution()).size());
    // A break before all there is would only leave the first page empty.
    QTextCursor first(copy.get());
    plat::StartNoPage(first);
    copy->print(&printer);
}

void TRichView::StopLoading() {
    filler_.reset();
    if (Pasting()) {
        EndPaste();
    }
}

void TRichView::PasteInSlices(const QString& text) {
    // One undo step, inserted a slice at a time between events; the view stays read-only
    // until the whole text is in.
    pasteCursor_ = textCursor();
    pasteCursor_.beginEditBlock();
    pasteCursor_.removeSelectedText();
    pasteCursor_.endEditBlock();
    pasteText_ = text;
    pasteAt_ = 0;
    pasteSlice_ = kPasteSliceChars;
    setReadOnly(true);
    PasteSlice(pasteSlice_);
}

void TRichView::ShowPlainText(const QString& text) {
    StopLoading();
    tail_.reset();
    model_->RVData.Clear();
    // The empty document of a text in the editor's format, which the text goes into as a
    // whole plain text would.
    setPlainText(QString());
    textLoad_ = true;
    pasteCursor_ = QTextCursor(document());
    pasteText_ = text;
    pasteAt_ = 0;
    pasteSlice_ = kPasteSliceChars;
    PasteSlice(pasteSlice_);
}

void TRichView::EndPaste() {
    pasteText_.clear();
    pasteAt_ = 0;
    if (textLoad_) {
        textLoad_ = false;
        // What was shown is no step to undo.
        document()->clearUndoRedoStacks();
        return;
    }
    setReadOnly(false);
}

void TRichView::PasteSlice(qsizetype chars) {
    if (!Pasting()) {
        return;
    }
    const qsizetype end = SliceEnd(pasteText_, pasteAt_, chars);
    QElapsedTimer clock;
    clock.start();
    pasteCursor_.joinPreviousEditBlock();
    pasteCursor_.insertText(pasteText_.sliced(pasteAt_, end - pasteAt_));
    pasteCursor_.endEditBlock();
    // The next slice as large as goes in a slice's time, the layout of this one included;
    // growing at most twofold and to a few first slices, as a quick slice may have been luck.
    const qsizetype done = end - pasteAt_;
    const qint64 spent = std::max<qint64>(1, clock.elapsed());
    pasteSlice_ = std::clamp<qsizetype>(std::min<qsizetype>(done * kSliceMs / spent, 2 * done),
        kPasteSliceChars / 8, 4 * kPasteSliceChars);
    pasteAt_ = end;
    if (!Pasting()) {
        const bool shown = textLoad_;
        EndPaste();
        if (shown) {
            moveCursor(QTextCursor::Start);
            emit Loaded();
            return;
        }
        setTextCursor(pasteCursor_);
        ensureCursorVisible();
        return;
    }
    QTimer::singleShot(0, this, [this] { PasteSlice(pasteSlice_); });
}

void TRichView::Format() {
    StopLoading();
    tail_.reset();
    plat::RichViewToDocument(*model_, *document());
    document()->setModified(false);
    // Content inserted before the cursor pushed it to the end.
    moveCursor(QTextCursor::Start);
}

void TRichView::FormatTail(bool scrollToEnd) {
    const int total = model_->RVData.ItemCount();
    if (filler_ || !tail_ || tail_->ItemsDone() > total) {
        StopLoading();
        tail_ = std::make_unique<plat::RichViewFiller>(*model_, *document());
    }
    tail_->Fill(total - tail_->ItemsDone());
    document()->setModified(false);
    if (scrollToEnd) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void TRichView::Clear() {
    StopLoading();
    tail_.reset();
    model_->RVData.Clear();
    document()->clear();
    document()->setModified(false);
}

void TRichView::ShowModel(std::unique_ptr<TCustomRichView> model) {
    StopLoading();
    model_ = std::move(model);
    tail_.reset();
    filler_ = std::make_unique<plat::RichViewFiller>(*model_, *document());
    sliceChars_ = kFirstScreenChars;
    const bool more = filler_->Fill(
        std::numeric_limits<int>::max(), static_cast<int>(kSliceMs), kFirstScreenChars);
    moveCursor(QTextCursor::Start);
    if (!more) {
        filler_.reset();
        emit Loaded();
        return;
    }
    QTimer::singleShot(0, this, &TRichView::ShowSlice);
}

void TRichView::ShowSlice() {
    if (!filler_) {
        return; // abandoned
    }
    // One edit, and so one layout, per slice; its size follows how fast the last one went,
    // its layout included, growing at most twofold as a quick slice may have been luck.
    QElapsedTimer clock;
    clock.start();
    const int before = document()->characterCount();
    const bool more
        = filler_->Fill(std::numeric_limits<int>::max(), static_cast<int>(kSliceMs), sliceChars_);
    const qint64 spent = std::max<qint64>(1, clock.elapsed());
    const qint64 done = std::max(1, document()->characterCount() - before);
    sliceChars_ = static_cast<int>(std::clamp<qint64>(
        std::min(done * kSliceMs / spent, 2 * done), kFirstScreenChars / 8, 4 * kFirstScreenChars));
    if (!more) {
        filler_.reset();
        emit Loaded();
        return;
    }
    QTimer::singleShot(0, this, &TRichView::ShowSlice);
}

void TRichView::FinishLoading() {
    PasteSlice(pasteText_.size());
    if (filler_) {
        while (filler_->Fill(1 << 20)) { }
        filler_.reset();
        emit Loaded();
    }
}

void TRichView::UpdateModel(bool betweenEvents) {
    FinishLoading();
    if (!betweenEvents) {
        plat::DocumentToRichView(*document(), *model_);
        return;
    }
    const plat::WaitScope waiting;
    QElapsedTimer clock;
    clock.start();
    plat::DocumentToRichView(*document(), *model_, [&clock] {
        if (clock.elapsed() >= kSliceMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            clock.restart();
        }
    });
}

bool TRichView::SearchText(const QString& text, unsigned searchOptions) {
    FinishLoading();
    if (text.isEmpty()) {
        return false;
    }
    const QTextCursor found = document()->find(text, textCursor(), FindFlagsOf(searchOptions));
    if (found.isNull()) {
        return false;
    }
    setTextCursor(found);
    ensureCursorVisible();
    return true;
}

QString TRichView::LinkAt(const QPoint& viewportPos) const {
    return anchorAt(viewportPos);
}

namespace {

// Positions of the check box objects, in document order.
template <class Visit> void ForEachCheckBox(const QTextDocument& doc, Visit visit) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().intProperty(plat::rvpObjectKind) == plat::kCheckBoxKind) {
                for (int i = 0; i < f.length(); ++i) {
                    visit(f.position() + i, f.charFormat());
                }
            }
        }
    }
}

} // namespace

std::vector<TRichView::CheckBoxState> TRichView::CheckBoxes() const {
    const_cast<TRichView*>(this)->FinishLoading();
    std::vector<CheckBoxState> boxes;
    ForEachCheckBox(*document(), [&](int, const QTextCharFormat& f) {
        boxes.push_back({ f.stringProperty(plat::rvpObjectText), f.boolProperty(plat::rvpChecked) });
    });
    return boxes;
}

void TRichView::ToggleCheckBox(int position) {
    QTextCursor c(document());
    c.setPosition(position);
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    f.setProperty(plat::rvpChecked, !f.boolProperty(plat::rvpChecked));
    // A mark of the view, not an edit of the document.
    const bool modified = document()->isModified();
    const bool undo = document()->isUndoRedoEnabled();
    document()->setUndoRedoEnabled(false);
    c.setCharFormat(f);
    document()->setUndoRedoEnabled(undo);
    document()->setModified(modified);
}

void TRichView::ToggleAllCheckBoxes() {
    FinishLoading();
    std::vector<int> positions;
    ForEachCheckBox(*document(), [&](int pos, const QTextCharFormat&) { positions.push_back(pos); });
    for (int pos : positions) {
        ToggleCheckBox(pos);
    }
}

bool TRichView::ToggleCheckBoxAt(const QPoint& viewportPos) {
    const QPointF docPos = viewportPos
        + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const int hit = document()->documentLayout()->hitTest(docPos, Qt::ExactHit);
    for (int pos : { hit, hit - 1 }) {
        if (pos < 0) {
            continue;
        }
        QTextCursor c(document());
        c.setPosition(pos);
        c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        if (c.charFormat().intProperty(plat::rvpObjectKind) == plat::kCheckBoxKind) {
            ToggleCheckBox(pos);
            return true;
        }
    }
    return false;
}

QMimeData* TRichView::createMimeDataFromSelection() const {
    auto* self = const_cast<TRichView*>(this);
    self->FinishLoading();
    // Qt's own data lists only the formats it makes, so its formats go into plain data
    // beside ours.
    const std::unique_ptr<QMimeData> own(QTextEdit::createMimeDataFromSelection());
    auto* data = new QMimeData;
    for (const QString& format : own->formats()) {
        if (format != u"application/vnd.oasis.opendocument.text") {
            data->setData(format, own->data(format));
        }
    }
    const QTextCursor sel = textCursor();
    if (!sel.hasSelection()) {
        return data;
    }
    // The selection as a document of its own, read back into a model of the same sheet.
    std::unique_ptr<QTextDocument> part(document()->clone());
    CopyImages(*document(), *part);
    QTextCursor cut(part.get());
    cut.setPosition(sel.selectionEnd());
    cut.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    cut.setPosition(0);
    cut.setPosition(sel.selectionStart(), QTextCursor::KeepAnchor);
    cut.removeSelectedText();
    TCustomRichView piece;
    piece.Style = model_->Style;
    piece.RVFOptions = model_->RVFOptions;
    plat::DocumentToRichView(*part, piece);
    plat::MemoryStream stream;
    if (piece.WriteRvfStream(stream)) {
        data->setData(QString::fromLatin1(plat::kRvfMimeType),
            QByteArray(stream.Bytes().data(), static_cast<qsizetype>(stream.Bytes().size())));
    }
    // A lone picture also travels as an image.
    if (sel.selectionEnd() - sel.selectionStart() == 1) {
        QTextCursor one(document());
        one.setPosition(sel.selectionStart() + 1);
        const QTextCharFormat f = one.charFormat();
        if (f.isImageFormat()) {
            const QVariant image = document()->resource(
                QTextDocument::ImageResource, QUrl(f.toImageFormat().name()));
            if (image.canConvert<QImage>()) {
                data->setImageData(image.value<QImage>());
            }
        }
    }
    return data;
}

bool TRichView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasFormat(QString::fromLatin1(plat::kRvfMimeType)) || source->hasImage()
        || QTextEdit::canInsertFromMimeData(source);
}

void TRichView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly()) {
        return;
    }
    FinishLoading();
    const QString rvf = QString::fromLatin1(plat::kRvfMimeType);
    if (source->hasFormat(rvf)) {
        InsertRvfAtCaret(source->data(rvf));
        return;
    }
    if (!source->hasHtml() && !source->hasImage() && source->hasText()) {
        if (const QString text = source->text(); text.size() > kPasteSliceChars) {
            PasteInSlices(text);
            return;
        }
    }
    if (source->hasImage() && !source->hasHtml()) {
        const QImage image = qvariant_cast<QImage>(source->imageData());
        static int pasted = 0;
        const QString name = QStringLiteral("%1:pasted%2").arg(plat::kRichViewImageScheme).arg(++pasted);
        document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        textCursor().insertImage(f);
        return;
    }
    QTextEdit::insertFromMimeData(source);
    if (source->hasHtml()) {
        emit HtmlInserted();
    }
}

bool TRichView::InsertRvfAtCaret(const QByteArray& bytes, std::string* error) {
    // The styles merge into a copy of the sheet; equal ones are reused, so the sheet only
    // grows and the shown document's style numbers stay valid.
    TCustomRichView piece;
    piece.Style = model_->Style;
    piece.RVFOptions = model_->RVFOptions;
    TRVFReadSettings settings { model_->RVFOptions, rvf_sInsertMerge, rvf_sInsertMerge };
    const TRVFReadStatus status = InsertRvf(piece.RVData,
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), 0, false, settings,
        {});
    if (!status.Success) {
        if (error) {
            *error = status.Error;
        }
        return false;
    }
    if (piece.RVData.Items.empty()) {
        return true;
    }
    model_->Style = piece.Style;
    QTextDocument shown;
    plat::RichViewToDocument(piece, shown);
    InsertDocumentAtCaret(shown);
    return true;
}

void TRichView::InsertDocumentAtCaret(const QTextDocument& part) {
    FinishLoading();
    CopyImages(part, *document());
    textCursor().insertFragment(QTextDocumentFragment(&part));
    ensureCursorVisible();
}

QVariant TRichView::loadResource(int type, const QUrl& name) {
    // A picture a document names is never read from disk or anywhere else by itself: the
    // document could name a file of the user's. Web pictures are fetched apart.
    if (type == QTextDocument::ImageResource
        && name.scheme().compare(u"data", Qt::CaseInsensitive) != 0) {
        // Not even a null image: Qt would then read the name as a path itself.
        return plat::UnreadPicture();
    }
    return QTextEdit::loadResource(type, name);
}

void TRichView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && ToggleCheckBoxAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    pressedLink_ = event->button() == Qt::LeftButton ? LinkAt(event->position().toPoint()) : QString();
    QTextEdit::mousePressEvent(event);
}

void TRichView::mouseMoveEvent(QMouseEvent* event) {
    const QString link = LinkAt(event->position().toPoint());
    if (link != hovered_) {
        hovered_ = link;
        ShowHover(link.isEmpty() ? QTextCursor() : plat::LinkSpan(document(), cursorForPosition(event->position().toPoint()).position()));
        viewport()->setCursor(link.isEmpty() ? Qt::IBeamCursor : Qt::PointingHandCursor);
        emit LinkHover(link);
    }
    QTextEdit::mouseMoveEvent(event);
}

void TRichView::leaveEvent(QEvent* event) {
    if (!hovered_.isEmpty()) {
        hovered_.clear();
        ShowHover({});
        emit LinkHover(QString());
    }
    QTextEdit::leaveEvent(event);
}

void TRichView::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    {
        QPainter painter(viewport());
        plat::DrawParagraphBorders(painter, *this);
    }
    if (overlay_) {
        QPainter painter(viewport());
        overlay_(painter);
    }
}

void TRichView::SetHoverColor(const QColor& color) {
    hoverColor_ = color;
}

void TRichView::ShowHover(const QTextCursor& span) {
    QList<ExtraSelection> selections;
    if (!span.isNull() && span.hasSelection() && hoverColor_.isValid()) {
        selections.append(plat::HoverSelection(span, hoverColor_));
    }
    setExtraSelections(selections);
}

void TRichView::mouseReleaseEvent(QMouseEvent* event) {
    QTextEdit::mouseReleaseEvent(event);
    const QString link = event->button() == Qt::LeftButton ? LinkAt(event->position().toPoint()) : QString();
    if (!link.isEmpty() && link == pressedLink_ && !textCursor().hasSelection()) {
        emit Jump(link);
    }
    pressedLink_.clear();
}

TRichViewEdit::TRichViewEdit(QWidget* parent)
    : TRichView(parent) {
    setReadOnly(false);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setUndoRedoEnabled(true);
}

void TRichViewEdit::keyPressEvent(QKeyEvent* event) {
    const bool paragraph = event->matches(QKeySequence::InsertParagraphSeparator);
    const bool typed = paragraph || event->matches(QKeySequence::InsertLineSeparator)
        || (!event->text().isEmpty() && event->text().front().isPrint()
            && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    if (!isReadOnly() && typed) {
        // A link ends where it was made: what is typed at its ends is plain text.
        const QTextCharFormat current = currentCharFormat();
        if (current.isAnchor()) {
            const QTextCharFormat next = plat::TypedCharFormat(textCursor(), current);
            if (next != current) {
                setCurrentCharFormat(next);
            }
        }
    }
    if (isReadOnly() || !paragraph) {
        TRichView::keyPressEvent(event);
        return;
    }
    // Qt gives both parts of the paragraph its format; a page break stands before the first.
    const int blocks = document()->blockCount();
    TRichView::keyPressEvent(event);
    if (document()->blockCount() > blocks) {
        QTextCursor c = textCursor();
        c.joinPreviousEditBlock();
        plat::StartNoPage(c);
        c.endEditBlock();
    }
}

void TRichViewEdit::paintEvent(QPaintEvent* event) {
    TRichView::paintEvent(event);
    QPainter painter(viewport());
    plat::DrawPageBreaks(painter, *this);
}

QTextCharFormat TRichView::LineFormat() {
    TCustomRVData line;
    line.Style = &Style();
    line.Items.push_back(std::make_unique<TRVBreakItemInfo>());
    QTextCharFormat f;
    f.setObjectType(plat::kRichViewObjectType);
    f.setProperty(plat::rvpItemBytes, plat::bridge::ItemRecord(line, 0, Model().RVFOptions));
    f.setProperty(plat::rvpObjectKind, int(snBreak));
    f.setProperty(plat::rvpObjectText, QString());
    return f;
}

void TRichViewEdit::InsertBreak() {
    FinishLoading();
    const QTextCharFormat f = LineFormat();
    QTextCursor c = textCursor();
    c.beginEditBlock();
    c.removeSelectedText();
    if (!c.atBlockStart()) {
        c.insertBlock();
        plat::StartNoPage(c);
    }
    // The line takes a paragraph of its own before the one at the caret, and a page break
    // that stood before that one.
    c.insertBlock();
    plat::StartNoPage(c);
    QTextCursor at(c.block().previous());
    if (QTextList* list = at.block().textList()) {
        list->remove(at.block());
    }
    at.insertText(QString(QChar::ObjectReplacementCharacter), f);
    c.endEditBlock();
    setTextCursor(c);
}
