#pragma once

#include <QDialog>
#include <QTextCursor>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace plat {

class TSpellChecker;

// The first word from position on that the checker does not know, selected; null when none.
QTextCursor NextMisspelling(QTextDocument* doc, const TSpellChecker& checker, int position);

// The spelling dialog: goes through the words the checker does not know, from the start
// of the document, each selected in the editor with its suggestions to pick from.
class TSpellDialog : public QDialog {
    Q_OBJECT
public:
    TSpellDialog(QTextEdit* editor, TSpellChecker& checker, QWidget* parent = nullptr);
    // The word shown, empty when the check is complete.
    QString Word() const { return word_.selectedText(); }
    QListWidget* Suggestions() const { return suggestions_; }
    QLineEdit* ChangeTo() const { return changeTo_; }
    // Sets the texts again (the interface language changed).
    void Retranslate();

signals:
    // "Ignore All" (add false) or "Add" (add true): the host tells the checker and drops the
    // word's marks; the dialog goes on to the next word after it.
    void IgnoreWord(const QString& word, bool add);
    // Every word was seen.
    void Complete();

private:
    void Next(int from);
    void Show();
    void Change();

    QTextEdit* editor_;
    TSpellChecker& checker_;
    QTextCursor word_;
    QLabel* notInDictionary_;
    QLineEdit* wordBox_;
    QLabel* changeToLabel_;
    QLineEdit* changeTo_;
    QLabel* suggestionsLabel_;
    QListWidget* suggestions_;
    QPushButton* ignore_;
    QPushButton* ignoreAll_;
    QPushButton* add_;
    QPushButton* change_;
    QPushButton* autoCorrect_;
    QPushButton* close_;
};

} // namespace plat
