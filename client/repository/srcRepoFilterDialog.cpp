#include "client/repository/srcRepoFilterDialog.h"

#include "client/repository/srcRepoNames.h"

#include <sstream>

namespace {

std::string Trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const size_t last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

} // namespace

void ReadKeywords(const std::string& text, TStringList& include, TStringList& exclude) {
    include.clear();
    exclude.clear();
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line = RepoLowerCase(Trimmed(line));
        if (line.empty()) {
            continue;
        }
        if (line[0] != '+' && line[0] != '-') {
            line.insert(0, 1, '+');
        }
        const std::string keyword = line.substr(1);
        if (keyword.empty()) {
            continue;
        }
        (line[0] == '+' ? include : exclude).push_back(keyword);
    }
}

std::string WriteKeywords(const TStringList& include, const TStringList& exclude) {
    std::string out;
    for (const std::string& k : include) {
        out += "+" + k + "\r\n";
    }
    for (const std::string& k : exclude) {
        out += "-" + k + "\r\n";
    }
    return out;
}

bool PresetButtonsEnabled(const TRepoFilterPresets& presets, int index, bool isAdmin) {
    if (!presets.GetPreset(index)) {
        return false;
    }
    return !presets.IsPublic(index) || isAdmin;
}
