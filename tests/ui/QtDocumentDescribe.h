#pragma once

#include <string>

class QTextDocument;

namespace uitest {

// What a Qt document shows, one line per block and per fragment: texts, every property of
// each format, tables' cells and lists, so that two documents compare by text and a failure
// shows where they differ. Object indexes and picture names, which count up across
// documents, are given as their order in this one.
std::string DescribeDocument(const QTextDocument& doc);

} // namespace uitest
