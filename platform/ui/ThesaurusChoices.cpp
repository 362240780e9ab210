#include "platform/ui/ThesaurusChoices.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace plat {

namespace {

// The dictionary's part of speech, "(noun)" at the head of a meaning, as a reader says it.
QString PartOfSpeech(const QString& definition) {
    static const QRegularExpression head(QStringLiteral("^\\((\\w+)\\)"));
    const QString pos = head.match(definition).captured(1);
    if (pos == u"adj") {
        return QCoreApplication::translate("TThesaurus", "adjective");
    }
    if (pos == u"adv") {
        return QCoreApplication::translate("TThesaurus", "adverb");
    }
    if (pos == u"noun") {
        return QCoreApplication::translate("TThesaurus", "noun");
    }
    if (pos == u"verb") {
        return QCoreApplication::translate("TThesaurus", "verb");
    }
    return pos;
}

// A marker at the end of a synonym, "(generic term)", as a label; empty for none.
QString Relation(const QString& marker) {
    if (marker == u"generic term") {
        return QCoreApplication::translate("TThesaurus", "broader term");
    }
    if (marker == u"similar term") {
        return QCoreApplication::translate("TThesaurus", "similar");
    }
    if (marker == u"related term") {
        return QCoreApplication::translate("TThesaurus", "related");
    }
    if (marker == u"antonym") {
        return QCoreApplication::translate("TThesaurus", "opposite");
    }
    return {};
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
                if (const QString relation = Relation(match.captured(2)); !relation.isEmpty()) {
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
