// The editing surface's printing and page setup.
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichEditSurfaceShared.h"

#include "platform/ui/LiveSpelling.h"
#include "platform/ui/PageSetupDialog.h"
#include "platform/ui/RichViewControl.h"
#include "platform/ui/Ruler.h"
#include "platform/ui/SpellDialog.h"

#include <QFileInfo>
#include <QPrinter>

#include <algorithm>

// Applies one stored page layout to both the printer and the editor's line width. A layout
// accepted in the page setup dialog goes to SetPageLayout, which stores it before the wrap width
// is worked out, as that step reads the stored layout. PrintTo reads the same layout anew at each
// print.
void TRichEditSurface::PrintTo(QPrinter& printer) {
    RichViewEdit1->FinishLoading();
    printer.setPageSize(pageLayout_.pageSize());
    printer.setPageOrientation(pageLayout_.orientation());
    printer.setPageMargins(pageLayout_.margins(QPageLayout::Millimeter), QPageLayout::Millimeter);
    // A name the caller gave the printer wins, then printTitle_, then the file's name without its
    // folder.
    if (printer.docName().isEmpty() && !printTitle_.isEmpty()) {
        printer.setDocName(printTitle_);
    }
    if (printer.docName().isEmpty()) {
        printer.setDocName(
            QFileInfo(fileName_.isEmpty() ? QString::fromLatin1(kDefaultFileName) : fileName_)
                .fileName());
    }
    RichViewEdit1->Print(printer);
}

void TRichEditSurface::SetPageLayout(const QPageLayout& layout) {
    pageLayout_ = layout;
    RVAControlPanel1MarginsChanged();
}

void TRichEditSurface::RVAControlPanel1MarginsChanged() {
    // The text wraps where printed lines do, and the ruler shows that width.
    const qreal textPoints = pageLayout_.paintRect(QPageLayout::Point).width();
    // A point is 1/72 inch: 450 points at 96 dpi make 600 pixels.
    const int textPixels = qRound(textPoints * RichViewEdit1->logicalDpiX() / 72.0);
    RichViewEdit1->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // The wrap width includes the document's margin on both sides; with a margin of 4, 600 becomes
    // 608.
    RichViewEdit1->setLineWrapColumnOrWidth(
        textPixels + 2 * qRound(RichViewEdit1->document()->documentMargin()));
    RVRuler1->Follow();
}

void TRichEditSurface::rvActionPageSetup1Execute() {
    auto* dialog = new plat::TPageSetupDialog(pageLayout_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    pageDialog_ = dialog;
    // open() returns at once, so the layout is taken on acceptance; cancelling leaves the stored
    // one.
    connect(dialog, &QDialog::accepted, this, [this, dialog] { SetPageLayout(dialog->Layout()); });
    dialog->open();
}

QDialog* TRichEditSurface::PageSetupDialog() const {
    return pageDialog_;
}
