// The editing surface's spelling and the thesaurus.
#include "platform/ui/RichEditSurface.h"
#include "platform/ui/RichEditSurfaceShared.h"
#include "platform/ui/RichViewControl.h"

#include "platform/ui/LiveSpelling.h"
#include "platform/ui/SpellDialog.h"
#include "platform/ui/ThesaurusChoices.h"

#include <QInputDialog>
#include <QMenu>

#include <algorithm>

// Spelling --------------------------------------------------------------------------------

void TRichEditSurface::AddSpellingItems(QMenu& menu, int start, int length) {
    // A cursor of its own spans the word, so the person's caret and selection stay where they are.
    QTextCursor word(RichViewEdit1->document());
    word.setPosition(start);
    word.setPosition(start + length, QTextCursor::KeepAnchor);
    const QString text = word.selectedText();
    const QStringList suggestions = speller_->Suggestions(text);
    for (const QString& suggestion : suggestions) {
        // The action keeps a copy of the cursor with the word selected, so insertText replaces the
        // word rather than adding beside it.
        menu.addAction(
            suggestion, this, [word, suggestion]() mutable { word.insertText(suggestion); });
    }
    if (suggestions.isEmpty()) {
        menu.addAction(tr("(no suggestions)"))->setEnabled(false);
    }
    menu.addSeparator();
    menu.addAction(tr("&Add"), this, [this, text] { RVAddictSpell31ParserIgnoreWord(text, true); });
}

// Serves both the menu's Add and the spelling dialog's IgnoreWord signal; add chooses between Add
// and IgnoreAll. Live spelling restarts afterwards, as the same word may stand elsewhere in the
// document.
void TRichEditSurface::RVAddictSpell31ParserIgnoreWord(const QString& word, bool add) {
    if (add) {
        speller_->Add(word);
    } else {
        speller_->IgnoreAll(word);
    }
    live_->Restart();
    live_->Finish();
}

plat::TSpellDialog* TRichEditSurface::SpellDialog() const {
    return spellDialog_;
}

void TRichEditSurface::showSpellDialog() {
    // A dialog from an earlier call goes first, so two never work on the document together.
    delete spellDialog_;
    spellDialog_ = new plat::TSpellDialog(RichViewEdit1, *speller_, this);
    spellDialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(spellDialog_, &plat::TSpellDialog::IgnoreWord, this,
        &TRichEditSurface::RVAddictSpell31ParserIgnoreWord);
    spellDialog_->open();
}

void TRichEditSurface::showThesaurus() {
    QTextCursor c = RichViewEdit1->textCursor();
    if (!c.hasSelection()) {
        // This selects in a copy of the cursor; the editor's own selection does not change.
        c.select(QTextCursor::WordUnderCursor);
    }
    const QString word = c.selectedText();
    const std::vector<plat::TThesaurusChoice> choices
        = plat::ThesaurusChoices(thesaurus_->Lookup(word));
    QStringList items;
    for (const plat::TThesaurusChoice& choice : choices) {
        items.append(choice.Shown);
    }
    if (items.isEmpty()) {
        Beep();
        return;
    }
    auto* box = new QInputDialog(this);
    box->setObjectName(QStringLiteral("ThesaurusBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setLabelText(word);
    box->setComboBoxItems(items);
    // With no free typing, the chosen text is one of the Shown strings, which the handler below
    // looks up.
    box->setComboBoxEditable(false);
    thesaurusBox_ = box;
    // The box must be in thesaurusBox_ by now, or this call would return without setting its
    // texts.
    retranslateThesaurus();
    // The box outlives this function, so cursor and choices are captured by value. The person
    // picks by Shown but Term is inserted, in place of the selected word; of two equal Shown
    // strings the first counts.
    connect(
        box, &QInputDialog::textValueSelected, this, [c, choices](const QString& chosen) mutable {
            for (const plat::TThesaurusChoice& choice : choices) {
                if (choice.Shown == chosen) {
                    c.insertText(choice.Term);
                    return;
                }
            }
        });
    box->open();
}

QInputDialog* TRichEditSurface::ThesaurusBox() const {
    return thesaurusBox_;
}

void TRichEditSurface::retranslateThesaurus() {
    if (!thesaurusBox_) {
        return;
    }
    // QT_TRANSLATE_NOOP only marks the text for translation; RichEditTr looks it up at each call,
    // so calling again after a language change updates an open box.
    thesaurusBox_->setWindowTitle(RichEditTr(QT_TRANSLATE_NOOP("TRichEditSurface", "Thesaurus")));
    thesaurusBox_->setOkButtonText(RichEditTr(QT_TRANSLATE_NOOP("TRichEditSurface", "OK")));
    thesaurusBox_->setCancelButtonText(RichEditTr(QT_TRANSLATE_NOOP("TRichEditSurface", "Cancel")));
}
