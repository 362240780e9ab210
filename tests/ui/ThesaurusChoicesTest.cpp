#include "platform/ui/ThesaurusChoices.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    QString definition;
    QStringList synonyms;
    QStringList terms;
    QStringList shown;
};

} // namespace

// The dictionary's raw fields become words to insert and labels a reader understands.
TEST(ThesaurusChoices, MarkersBecomeLabelsOrAreDropped) {
    const Case cases[] = {
        { "broader terms", "(noun) writing (generic term)",
            { "writing (generic term)", "written material (generic term)" }, { "writing", "written material" },
            { "writing (noun, broader term)", "written material (noun, broader term)" } },
        { "plain and similar", "(adj) glad", { "glad", "felicitous (similar term)" }, { "glad", "felicitous" },
            { "glad (adjective)", "felicitous (adjective, similar)" } },
        { "related and opposite", "(verb) go", { "leave (related term)", "stay (antonym)" }, { "leave", "stay" },
            { "leave (verb, related)", "stay (verb, opposite)" } },
        { "a marker without a label", "(adv) fast", { "quickly (odd marker)" }, { "quickly" }, { "quickly (adverb)" } },
        { "no part of speech", "", { "word" }, { "word" }, { "word" } },
        { "an empty synonym", "(noun) a", { " ", "(generic term)" }, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList terms;
        QStringList shown;
        for (const plat::TThesaurusChoice& choice : plat::ThesaurusChoices({ { c.definition, c.synonyms } })) {
            terms.append(choice.Term);
            shown.append(choice.Shown);
        }
        EXPECT_EQ(terms, c.terms);
        EXPECT_EQ(shown, c.shown);
    }
}
