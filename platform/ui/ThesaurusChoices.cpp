#include "platform/ui/ThesaurusChoices.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace plat {

namespace {

struct TLabel {
    const char* raw;
    const char* label;
};

// The dictionary's parts of speech, "(noun)" at the head of a meaning, as a reader says them.
constexpr TLabel kPartsOfSpeech[] = {
    { "adj", QT_TRANSLATE_NOOP("TThesaurus", "adjective") },
    { "adv", QT_TRANSLATE_NOOP("TThesaurus", "adverb") },
    { "noun", QT_TRANSLATE_NOOP("TThesaurus", "noun") },
    { "verb", QT_TRANSLATE_NOOP("TThesaurus", "verb") },
};
// The markers at the end of a synonym, "(generic term)", as labels.
constexpr TLabel kRelations[] = {
    { "generic term", QT_TRANSLATE_NOOP("TThesaurus", "broader term") },
    { "similar term", QT_TRANSLATE_NOOP("TThesaurus", "similar") },
    { "related term", QT_TRANSLATE_NOOP("TThesaurus", "related") },
    { "antonym", QT_TRANSLATE_NOOP("TThesaurus", "opposite") },
};

// The label of a raw text in the table; empty for one it does not name.
template <size_t N> QString LabelOf(const TLabel (&table)[N], const QString& raw) {
    for (const TLabel& l : table) {
        if (raw == QLatin1String(l.raw)) {
            return QCoreApplication::translate("TThesaurus", l.label);
        }
    }
    return {};
}

QString PartOfSpeech(const QString& definition) {
    static const QRegularExpression head(QStringLiteral("^\\((\\w+)\\)"));
    const QString pos = head.match(definition).captured(1);
    const QString label = LabelOf(kPartsOfSpeech, pos);
    return label.isEmpty() ? pos : label;
}

} // namespace

std::vector<TThesaurusChoice> ThesaurusChoices(const std::vector<TThesaurus::Meaning>& meanings) {
    static const QRegularExpression marked(QStringLiteral("^(.*?)\\s*\\(([^()]*)\\)$"));
    std::vector<TThesaurusChoice> out;
    for (const TThesaurus::Meaning& m : meanings) {
        const QString pos = PartOfSpeech(m.Definition);
        for (const QString& synonym : m.Synonyms) {
            QString term = synonym.trimmed();
            QStringList labels;
            if (!pos.isEmpty()) {
                labels.append(pos);
            }
            if (const QRegularExpressionMatch match = marked.match(term); match.hasMatch()) {
                // A marker the box cannot name is dropped all the same.
                term = match.captured(1);
                if (const QString relation = LabelOf(kRelations, match.captured(2)); !relation.isEmpty()) {
                    labels.append(relation);
                }
            }
            if (term.isEmpty()) {
                continue;
            }
            out.push_back({ term, labels.isEmpty() ? term : QStringLiteral("%1 (%2)").arg(term, labels.join(u", ")) });
        }
    }
    return out;
}

} // namespace plat
