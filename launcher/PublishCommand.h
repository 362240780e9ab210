#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The publisher's command line (keygen, pack, stamp) with its arguments after the program's
// name; what it prints goes to out, every refusal to err with the program's name first.
// Returns the exit status: 0 done, 1 refused or failed, 2 usage.
int RunPublishCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// Why the text cannot be a package's version ("" when it can): a version is two or more
// numbers joined by dots, with an optional leading "v", as "1.2.0" or "v1.1.0".
std::string PackageVersionProblem(const std::string& version);
