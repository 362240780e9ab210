/*
 * Checks spelling with hunspell and finds synonyms with mythes, converting between Qt strings and
 * the byte encoding each dictionary declares. IsCorrect keeps the dictionary's answers in known_;
 * opening a dictionary or setting the learned words file empties it, while IgnoreAll and Add rely
 * on ignored_, which is consulted first. Each of these four changes raises generation_. Open must
 * come before SetLearnedWordsFile, which adds the words to the dictionary open at that moment.
 */
#include "platform/ui/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

#include <hunspell.hxx>
#include <mythes.hxx>

namespace plat {

namespace {

// When Qt has no converter for the named encoding, the text goes out as UTF-8, which is what
// toStdString gives. DecodeIn falls back the same way, so the two stay a matching pair.
std::string EncodeIn(const QString& encoding, const QString& text) {
    QStringEncoder encoder(encoding.toLatin1().constData());
    if (!encoder.isValid()) {
        return text.toStdString();
    }
    const QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

QString DecodeIn(const QString& encoding, const std::string& bytes) {
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid()) {
        return QString::fromStdString(bytes);
    }
    return decoder.decode(QByteArray::fromStdString(bytes));
}

// A file that cannot be opened gives an empty list, so one that does not exist yet needs no
// special case in the callers.
QStringList ReadLines(const QString& path) {
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return lines;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty()) {
            lines.append(line);
        }
    }
    return lines;
}

} // namespace

QStringList DictionaryFolders(const QString& userFolder, const QString& programFolder) {
    QStringList folders;
    // The order is the priority: Open stops at the first folder that has both files, so a user's
    // dictionary hides the program's one of the same language.
    for (const QString& f : { userFolder, programFolder }) {
        if (!f.isEmpty()) {
            folders.append(f);
        }
    }
    return folders;
}

TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

bool TSpellChecker::Open(const QStringList& folders, const QString& language) {
    QStringList all = folders;
    all.append(QString::fromLatin1(kSystemHunspellFolder));
    for (const QString& folder : all) {
        const QString aff = QDir(folder).filePath(language + ".aff");
        const QString dic = QDir(folder).filePath(language + ".dic");
        if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
            // The cached answers belong to the dictionary being replaced.
            known_.clear();
            ++generation_;
            dict_ = std::make_unique<Hunspell>(
                QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
            encoding_ = QString::fromStdString(dict_->get_dict_encoding());
            return true;
        }
    }
    // A failed search leaves a dictionary opened earlier in use, so IsOpen can be true after Open
    // has returned false.
    return false;
}

std::string TSpellChecker::Encode(const QString& word) const {
    return EncodeIn(encoding_, word);
}

QString TSpellChecker::Decode(const std::string& bytes) const {
    return DecodeIn(encoding_, bytes);
}

void TSpellChecker::SetLearnedWordsFile(const QString& path) {
    learnedFile_ = path;
    // A word cached as wrong may be in the new file; without this its old answer would outlive the
    // add below.
    known_.clear();
    ++generation_;
    if (!dict_) {
        return;
    }
    for (const QString& word : ReadLines(path)) {
        dict_->add(Encode(word));
    }
}

void TSpellChecker::SetAutoCorrectFile(const QString& path) {
    autoCorrectFile_ = path;
    corrections_.clear();
    for (const QString& line : ReadLines(path)) {
        const QStringList parts = line.split(u'\t');
        // Only a line with exactly one tab counts: "teh", a tab and "the" corrects teh to the. A
        // line with nothing after its tab is skipped too, because ReadLines has already trimmed
        // that tab away.
        if (parts.size() == 2 && !parts[0].isEmpty()) {
            corrections_.insert(parts[0], parts[1]);
        }
    }
}

bool TSpellChecker::IsCorrect(const QString& word) const {
    // True here means that there is nothing to mark, also when no dictionary is open. ignored_ has
    // to be asked before known_, which may still hold false for a word that was ignored or added
    // after it was checked.
    if (!dict_ || word.isEmpty() || ignored_.contains(word)) {
        return true;
    }
    // Numbers and words with digits are no spelling matter.
    for (QChar c : word) {
        if (c.isDigit()) {
            return true;
        }
    }
    // Documents say the same words again and again: each is asked of the dictionary once.
    if (const auto known = known_.constFind(word); known != known_.constEnd()) {
        return *known;
    }
    // At the bound the whole cache is dropped, which keeps it at 200000 entries or fewer without
    // tracking their age.
    if (known_.size() >= kKnownWords) {
        known_.clear();
    }
    const bool correct = dict_->spell(Encode(word));
    known_.insert(word, correct);
    return correct;
}

QStringList TSpellChecker::Suggestions(const QString& word) const {
    QStringList out;
    if (!dict_) {
        return out;
    }
    for (const std::string& s : dict_->suggest(Encode(word))) {
        out.append(Decode(s));
    }
    return out;
}

void TSpellChecker::IgnoreAll(const QString& word) {
    ignored_.insert(word);
    ++generation_;
}

bool TSpellChecker::Add(const QString& word) {
    if (dict_) {
        dict_->add(Encode(word));
    }
    // This makes the word correct even without an open dictionary, and hides a false that known_
    // may hold for it.
    ignored_.insert(word);
    ++generation_;
    if (learnedFile_.isEmpty()) {
        return false;
    }
    // Opening for append creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(learnedFile_).path());
    QFile file(learnedFile_);
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        return false;
    }
    file.write(word.toUtf8() + '\n');
    // The write may only have filled the buffer; flush shows whether the word reached the file.
    return file.flush();
}

QString TSpellChecker::AutoCorrection(const QString& word) const {
    return corrections_.value(word);
}

void TSpellChecker::AddAutoCorrection(const QString& wrong, const QString& right) {
    // The correction holds for the session even if the file cannot be written below.
    corrections_.insert(wrong, right);
    if (autoCorrectFile_.isEmpty()) {
        return;
    }
    QDir().mkpath(QFileInfo(autoCorrectFile_).path());
    // The whole table is written again, in the hash's arbitrary order. QSaveFile replaces the old
    // file only on commit, so a failed write leaves the earlier corrections intact.
    QSaveFile file(autoCorrectFile_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return;
    }
    for (auto it = corrections_.cbegin(); it != corrections_.cend(); ++it) {
        file.write((it.key() + u'\t' + it.value() + u'\n').toUtf8());
    }
    file.commit();
}

TThesaurus::TThesaurus() = default;
TThesaurus::~TThesaurus() = default;

bool TThesaurus::Open(const QStringList& folders, const QString& language) {
    QStringList all = folders;
    all.append(QString::fromLatin1(kSystemMythesFolder));
    for (const QString& folder : all) {
        const QString idx = QDir(folder).filePath("th_" + language + "_v2.idx");
        const QString dat = QDir(folder).filePath("th_" + language + "_v2.dat");
        if (QFileInfo::exists(idx) && QFileInfo::exists(dat)) {
            thes_ = std::make_unique<MyThes>(
                QFile::encodeName(idx).constData(), QFile::encodeName(dat).constData());
            encoding_ = QString::fromLatin1(thes_->get_th_encoding());
            return true;
        }
    }
    return false;
}

std::vector<TThesaurus::Meaning> TThesaurus::Lookup(const QString& word) const {
    std::vector<Meaning> out;
    if (!thes_) {
        return out;
    }
    // Lower-casing lets "Happy" and "happy" find the same entry.
    const std::string key = EncodeIn(encoding_, word.toLower());
    mentry* entries = nullptr;
    const int count = thes_->Lookup(key.c_str(), static_cast<int>(key.size()), &entries);
    for (int i = 0; i < count; ++i) {
        Meaning m;
        m.Definition = DecodeIn(encoding_, entries[i].defn ? entries[i].defn : "");
        for (int s = 0; s < entries[i].count; ++s) {
            m.Synonyms.append(DecodeIn(encoding_, entries[i].psyns[s]));
        }
        out.push_back(std::move(m));
    }
    // mythes allocated the entries and must free them, with the same count. The texts were decoded
    // into Qt strings above, so the result does not point into them.
    if (entries) {
        thes_->CleanUpAfterLookup(&entries, count);
    }
    return out;
}

} // namespace plat
