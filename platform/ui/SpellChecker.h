#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Hunspell;
class MyThes;

namespace plat {

// Where a dictionary is looked for, in order: the user's "Dictionaries/", the program's,
// then the system's.
QStringList DictionaryFolders(const QString& userFolder, const QString& programFolder);
inline constexpr char kSystemHunspellFolder[] = "/usr/share/hunspell";
inline constexpr char kSystemMythesFolder[] = "/usr/share/mythes";

// Spelling through hunspell, with the words the user added ("<login>_sp.adl", a word a
// line), the words ignored for the session and the auto-corrections ("Spell.cfg": a
// correction a line, the wrong and the right word separated by a tab).
class TSpellChecker {
public:
    TSpellChecker();
    ~TSpellChecker();

    // The first folder holding "<language>.aff" and ".dic"; false when none does.
    bool Open(const QStringList& folders, const QString& language = QStringLiteral("en_US"));
    bool IsOpen() const { return dict_ != nullptr; }
    // Learned words load from the file now and go to it as they are added.
    void SetLearnedWordsFile(const QString& path);
    void SetAutoCorrectFile(const QString& path);

    bool IsCorrect(const QString& word) const;
    QStringList Suggestions(const QString& word) const;
    void IgnoreAll(const QString& word);
    // Adds to the learned words; false when the file cannot be written (the word is
    // known for the session all the same).
    bool Add(const QString& word);
    // The correction of a word, empty when there is none.
    QString AutoCorrection(const QString& word) const;
    void AddAutoCorrection(const QString& wrong, const QString& right);
    // Changes whenever a word's answer may have changed (another dictionary, learned,
    // ignored or added words).
    quint64 Generation() const { return generation_; }

private:
    std::string Encode(const QString& word) const;
    QString Decode(const std::string& bytes) const;

    std::unique_ptr<Hunspell> dict_;
    QString encoding_;
    QSet<QString> ignored_;
    QString learnedFile_;
    QString autoCorrectFile_;
    QHash<QString, QString> corrections_;
    // The dictionary's answers so far, up to a bound.
    static constexpr qsizetype kKnownWords = 200000;
    mutable QHash<QString, bool> known_;
    quint64 generation_ = 0;
};

// Synonyms through mythes: its meanings, each a definition and synonyms.
class TThesaurus {
public:
    struct Meaning {
        QString Definition;
        QStringList Synonyms;
    };
    TThesaurus();
    ~TThesaurus();
    // The first folder holding "th_<language>_v2.idx" and ".dat".
    bool Open(const QStringList& folders, const QString& language = QStringLiteral("en_US"));
    bool IsOpen() const { return thes_ != nullptr; }
    std::vector<Meaning> Lookup(const QString& word) const;

private:
    std::unique_ptr<MyThes> thes_;
    QString encoding_;
};

} // namespace plat
