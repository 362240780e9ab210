/*
 * Steps through the unknown words of an editor's document and lets the user replace or pass over
 * each one. Next finds a word with NextMisspelling, keeps it in word_ and calls Show, which
 * selects it in the editor and fills the fields; the buttons act on word_ and call Next again from
 * behind it. A null word_ means that the search reached the end. Ignored and added words reach the
 * checker through the host, which answers the IgnoreWord signal.
 */
#include "platform/ui/SpellDialog.h"

#include "platform/ui/LiveSpelling.h"
#include "platform/ui/SpellChecker.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

namespace plat {

QTextCursor NextMisspelling(QTextDocument* doc, const TSpellChecker& checker, int position) {
    // A position outside the document gives an invalid block, so the loop does not run and the
    // result is a null cursor.
    for (QTextBlock b = doc->findBlock(position); b.isValid(); b = b.next()) {
        int found = -1;
        int length = 0;
        ForEachCheckedWord(b, [&](int start, int len, const QString& word) {
            // The walk over a block cannot be stopped from here, so after the first hit the test
            // of found spares the remaining words a check. Words that start before position are
            // passed over, including one that position falls inside.
            if (found < 0 && b.position() + start >= position && !checker.IsCorrect(word)) {
                found = start;
                length = len;
            }
        });
        if (found >= 0) {
            QTextCursor c(doc);
            // The offsets count from the start of the block: a word of 4 letters at offset 5 in a
            // block at 100 is selected from 105 to 109.
            c.setPosition(b.position() + found);
            c.setPosition(b.position() + found + length, QTextCursor::KeepAnchor);
            return c;
        }
    }
    return {};
}

TSpellDialog::TSpellDialog(QTextEdit* editor, TSpellChecker& checker, QWidget* parent)
    : QDialog(parent)
    , editor_(editor)
    , checker_(checker) {
    notInDictionary_ = new QLabel(this);
    wordBox_ = new QLineEdit(this);
    wordBox_->setReadOnly(true);
    changeToLabel_ = new QLabel(this);
    changeTo_ = new QLineEdit(this);
    suggestionsLabel_ = new QLabel(this);
    suggestions_ = new QListWidget(this);
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a dialog are auto-default, so Enter in the edit field would otherwise
        // click one of them.
        b->setAutoDefault(false);
        return b;
    };
    ignore_ = button("btnIgnore");
    ignoreAll_ = button("btnIgnoreAll");
    add_ = button("btnAdd");
    change_ = button("btnChange");
    autoCorrect_ = button("btnAutoCorrect");
    close_ = button("btnClose");
    notInDictionary_->setBuddy(wordBox_);
    changeToLabel_->setBuddy(changeTo_);
    suggestionsLabel_->setBuddy(suggestions_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(notInDictionary_, 0, 0);
    grid->addWidget(wordBox_, 1, 0);
    grid->addWidget(changeToLabel_, 2, 0);
    grid->addWidget(changeTo_, 3, 0);
    grid->addWidget(suggestionsLabel_, 4, 0);
    grid->addWidget(suggestions_, 5, 0, 3, 1);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : { ignore_, ignoreAll_, add_, change_, autoCorrect_ }) {
        buttons->addWidget(b);
    }
    buttons->addStretch();
    buttons->addWidget(close_);
    grid->addLayout(buttons, 1, 1, 7, 1);

    // The chosen suggestion is copied into the edit field, so Change and auto-correct read one
    // place, whether the text was picked or typed.
    connect(suggestions_, &QListWidget::currentTextChanged, changeTo_, &QLineEdit::setText);
    connect(suggestions_, &QListWidget::itemDoubleClicked, this, &TSpellDialog::Change);
    connect(ignore_, &QPushButton::clicked, this, [this] { Next(word_.selectionEnd()); });
    connect(ignoreAll_, &QPushButton::clicked, this, [this] {
        // The signal goes first: a directly connected host has then told the checker about the
        // word, and the search that follows also passes over its later occurrences.
        emit IgnoreWord(Word(), false);
        Next(word_.selectionEnd());
    });
    connect(add_, &QPushButton::clicked, this, [this] {
        emit IgnoreWord(Word(), true);
        Next(word_.selectionEnd());
    });
    connect(change_, &QPushButton::clicked, this, &TSpellDialog::Change);
    connect(autoCorrect_, &QPushButton::clicked, this, [this] {
        const QString right = changeTo_->text().trimmed();
        // A correction of a word to itself is not stored; the step to the next word still happens
        // through Change.
        if (!right.isEmpty() && right != Word()) {
            checker_.AddAutoCorrection(Word(), right);
        }
        Change();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(changeTo_, &QLineEdit::textChanged, this, [this](const QString& text) {
        change_->setEnabled(!text.trimmed().isEmpty());
        autoCorrect_->setEnabled(!text.trimmed().isEmpty());
    });
    // word_ is still null here, so the last button first reads "Close"; Next then sets the text
    // that fits the result of the search.
    Retranslate();
    Next(0);
}

void TSpellDialog::Retranslate() {
    setWindowTitle(tr("Spell Check"));
    notInDictionary_->setText(tr("&Not in Dictionary:"));
    changeToLabel_->setText(tr("C&hange To:"));
    suggestionsLabel_->setText(tr("Suggestio&ns:"));
    ignore_->setText(tr("&Ignore"));
    ignoreAll_->setText(tr("I&gnore All"));
    add_->setText(tr("&Add"));
    change_->setText(tr("&Change"));
    autoCorrect_->setText(tr("A&uto-correct"));
    close_->setText(word_.isNull() ? tr("Close") : tr("Cancel"));
}

void TSpellDialog::Next(int from) {
    word_ = NextMisspelling(editor_->document(), checker_, from);
    Show();
    if (word_.isNull()) {
        emit Complete();
    }
}

void TSpellDialog::Show() {
    const bool found = !word_.isNull();
    wordBox_->setText(found ? Word() : tr("The spelling check is complete."));
    suggestions_->clear();
    changeTo_->clear();
    if (found) {
        // This gives the editor a copy of the cursor, so the user moving the editor's cursor
        // afterwards does not move word_.
        editor_->setTextCursor(word_);
        suggestions_->addItems(checker_.Suggestions(Word()));
        // Selecting the first row fires currentTextChanged, which fills the edit field. Without
        // suggestions the word itself is put there to be edited.
        if (suggestions_->count() > 0) {
            suggestions_->setCurrentRow(0);
        } else {
            changeTo_->setText(Word());
        }
    }
    for (QWidget* w : { static_cast<QWidget*>(changeTo_), static_cast<QWidget*>(suggestions_),
             static_cast<QWidget*>(ignore_), static_cast<QWidget*>(ignoreAll_), static_cast<QWidget*>(add_) }) {
        w->setEnabled(found);
    }
    // Read after the field has been filled. The textChanged handler alone would not do, as it
    // stays silent when the text is the same as before.
    const bool changeable = found && !changeTo_->text().trimmed().isEmpty();
    change_->setEnabled(changeable);
    autoCorrect_->setEnabled(changeable);
    close_->setText(found ? tr("Cancel") : tr("Close"));
}

void TSpellDialog::Change() {
    const QString right = changeTo_->text().trimmed();
    if (word_.isNull() || right.isEmpty()) {
        return;
    }
    // insertText replaces the selection and leaves the cursor behind the new text, so the
    // replacement is not checked itself. Six letters put in place of a word at 105 to 109 make the
    // search go on from 111.
    word_.insertText(right);
    Next(word_.position());
}

} // namespace plat
