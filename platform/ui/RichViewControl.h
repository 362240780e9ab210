#pragma once

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMimeData;
class QPainter;
class QPrinter;
class QTextDocument;
class TCustomRichView;
class TRVStyle;

namespace plat {
class RichViewFiller;
}

// A rich-text view over the document model: Qt's text engine shows the model through the
// bridge, and UpdateModel brings what the user changed back into it. Read-only; links are
// reported by Jump and LinkHover with their targets (the item tags, as text).
class TRichView : public QTextEdit {
    Q_OBJECT
public:
    explicit TRichView(QWidget* parent = nullptr);
    ~TRichView() override;

    TCustomRichView& Model() { return *model_; }
    const TCustomRichView& Model() const { return *model_; }
    TRVStyle& Style();

    // Shows the model as it is now, whole.
    void Format();
    // Empties model and view.
    void Clear();
    // Shows the items added to the model since the last Format, Clear or FormatTail without
    // redoing the rest; scrolls to the end when asked.
    void FormatTail(bool scrollToEnd);
    // Takes a model read elsewhere and shows its first screen at once, the rest in slices
    // between events. A later ShowModel, Format or Clear abandons what is left.
    void ShowModel(std::unique_ptr<TCustomRichView> model);
    bool Loading() const { return filler_ != nullptr || textLoad_; }
    // Shows a text file's text as the editor's plain text, the first slice at once and the
    // rest between events, as ShowModel does.
    void ShowPlainText(const QString& text);
    // A large plain-text paste goes in slices, the first of this many characters; the
    // next ones as many as go in a slice's time.
    static constexpr qsizetype kPasteSliceChars = 32 * 1024;
    bool Pasting() const { return pasteAt_ < pasteText_.size(); }
    // Shows what is left of a sliced load at once.
    void FinishLoading();
    // Characters shown at once, and in the first slice after them: a few screens, whose
    // layout is what a slice costs most.
    static constexpr int kFirstScreenChars = 16 * 1024;

    // The model after the user's changes (the whole document shown first). Between events:
    // a large document is read in slices, the window going on between them while what the
    // user types waits.
    void UpdateModel(bool betweenEvents = false);

    // Finds from the cursor with the view's search options (match case, down, whole word);
    // the match is selected.
    bool SearchText(const QString& text, unsigned searchOptions);

    // Inserts as a paste or drop of the data would.
    void insertFromMimeDataPublic(const QMimeData* source) { insertFromMimeData(source); }
    // A document of the format at the caret, as a paste of it: its styles merge into the
    // sheet. False, with the reader's reason in error, when it cannot be read.
    bool InsertRvfAtCaret(const QByteArray& bytes, std::string* error = nullptr);
    // Another shown document at the caret, with its pictures.
    void InsertDocumentAtCaret(const QTextDocument& part);

    // Prints the whole document on the printer's page, within the page's margins and no
    // others, as the document is: without what only the screen shows (spelling marks).
    void Print(QPrinter& printer);

    // The format of a horizontal line of this document: its own record, which the model
    // reads back.
    QTextCharFormat LineFormat();

    // The link target under a point of the viewport, empty when none.
    QString LinkAt(const QPoint& viewportPos) const;

    // Painted over the text after each paint of the viewport (marks that are no part of
    // the document).
    void SetOverlay(std::function<void(QPainter&)> paint) { overlay_ = std::move(paint); }

    // The colour a link takes while the mouse is over it; none (the default) leaves links as they are.
    void SetHoverColor(const QColor& color);
    QColor HoverColor() const { return hoverColor_; }

    // The check boxes of the document in order: caption and state.
    struct CheckBoxState {
        QString Caption;
        bool Checked = false;
    };
    std::vector<CheckBoxState> CheckBoxes() const;
    void ToggleAllCheckBoxes();
    // Toggles the check box under a point of the viewport; false when there is none.
    bool ToggleCheckBoxAt(const QPoint& viewportPos);

signals:
    void Jump(const QString& target);
    void LinkHover(const QString& target);
    // A sliced load has shown its last item.
    void Loaded();
    // HTML from outside was pasted or dropped: its pictures may want fetching.
    void HtmlInserted();

protected:
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QVariant loadResource(int type, const QUrl& name) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ToggleCheckBox(int position);
    void ShowHover(const QTextCursor& span);
    void ShowSlice();
    void StopLoading();
    void PasteInSlices(const QString& text);
    void PasteSlice(qsizetype chars);
    void EndPaste();
    void InstallHandler(QTextDocument* doc);

    std::unique_ptr<TCustomRichView> model_;
    std::unique_ptr<plat::RichViewFiller> filler_;
    // Continues the document at its end for FormatTail.
    std::unique_ptr<plat::RichViewFiller> tail_;
    QObject* objectHandler_ = nullptr;
    QString hovered_;
    QColor hoverColor_;
    std::function<void(QPainter&)> overlay_;
    QString pressedLink_;
    int sliceChars_ = kFirstScreenChars;
    // A sliced paste: its text, how far it is in, the next slice's size and where it goes.
    QString pasteText_;
    qsizetype pasteAt_ = 0;
    qsizetype pasteSlice_ = kPasteSliceChars;
    QTextCursor pasteCursor_;
    // The sliced text is a text file being shown, not a paste.
    bool textLoad_ = false;
};

// The editable view: typing, formatting, undo and redo on Qt's engine.
class TRichViewEdit : public TRichView {
    Q_OBJECT
public:
    explicit TRichViewEdit(QWidget* parent = nullptr);

    // A horizontal line at the caret, in a paragraph of its own; the caret goes on in the
    // paragraph after it.
    void InsertBreak();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Page breaks show where they stand.
    void paintEvent(QPaintEvent* event) override;
};
