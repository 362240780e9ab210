#pragma once

#include "platform/ui/SpellChecker.h"

#include <QString>

#include <vector>

namespace plat {

// One synonym as the thesaurus box offers it: the word that replaces the one looked up,
// and how a reader sees it, with its part of speech and its relation to the word as plain
// labels ("writing (noun, broader term)") instead of the dictionary's markers.
struct TThesaurusChoice {
    QString Term;
    QString Shown;
};
std::vector<TThesaurusChoice> ThesaurusChoices(const std::vector<TThesaurus::Meaning>& meanings);

} // namespace plat
