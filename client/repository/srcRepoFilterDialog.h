#pragma once

#include "client/repository/srcRepoFilter.h"

#include <string>

// A keyword memo's text: one keyword a line, "+" includes and "-" excludes, a line without
// a sign includes; lines are trimmed and lower-cased, empty ones and a lone sign skipped.
void ReadKeywords(const std::string& text, TStringList& include, TStringList& exclude);
// "+" and each include keyword, then "-" and each exclude keyword, one a line.
std::string WriteKeywords(const TStringList& include, const TStringList& exclude);

// Edit and delete of the chosen preset (combined index, -1 none): a public one only for
// administrators, a private one always.
bool PresetButtonsEnabled(const TRepoFilterPresets& presets, int index, bool isAdmin);
