// The editing surface's colours: the colour dialogs and drop-downs of text, highlight and
// paragraph.
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichEditSurfaceShared.h"

#include "platform/ui/ColorDropDown.h"
#include "platform/ui/RichViewControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QColorDialog>
#include <QTextFrame>

#include <algorithm>

// Puts a picked colour on the text, the paragraph or the whole page. dropColor shows the drop-down
// registered for the action; without one it falls back to chooseColor, which asks in a dialog and
// hands the answer to applyColor. The what string passes through unchanged, and applyColor alone
// decides by it which format is changed.
void TRichEditSurface::chooseColor(const char* what) {
    const QColor color = ColorDialog1->getColor(
        Qt::white, this, QStringLiteral("Color"), QColorDialog::DontUseNativeDialog);
    applyColor(what, color);
}

plat::TColorDropDown* TRichEditSurface::ColorDropDown(const QString& actionName) const {
    const auto found = colorDropDowns_.find(actionName);
    return found == colorDropDowns_.end() ? nullptr : found->second;
}

void TRichEditSurface::dropColor(const char* actionName, const char* what) {
    plat::TColorDropDown* drop = ColorDropDown(QString::fromLatin1(actionName));
    if (!drop) {
        chooseColor(what);
        return;
    }
    QAction* a = ActionList1.at(QString::fromLatin1(actionName));
    drop->Popup(qobject_cast<QAbstractButton*>(tbFormatting->widgetForAction(a)));
}

void TRichEditSurface::applyColor(const char* what, const QColor& color) {
    // A cancelled dialog gives an invalid colour, so the document stays as it is.
    if (!color.isValid()) {
        return;
    }
    const std::string kind = what;
    if (kind == "text") {
        QTextCharFormat f;
        f.setForeground(color);
        RichViewEdit1->mergeCurrentCharFormat(f);
    } else if (kind == "textback") {
        QTextCharFormat f;
        f.setBackground(color);
        RichViewEdit1->mergeCurrentCharFormat(f);
    } else if (kind == "para") {
        QTextCursor c = RichViewEdit1->textCursor();
        // setBlockFormat replaces the format whole, so the colour goes into a copy of the present
        // one, which keeps alignment and indents.
        QTextBlockFormat f = c.blockFormat();
        f.setBackground(color);
        c.setBlockFormat(f);
    } else {
        // Every other value of what colours the root frame, the ground behind the whole document.
        QTextFrameFormat root = RichViewEdit1->document()->rootFrame()->frameFormat();
        root.setBackground(color);
        RichViewEdit1->document()->rootFrame()->setFrameFormat(root);
    }
}
