#pragma once

// The lines "Copy Name" puts on the clipboard, with no window: what each option adds to a
// container's line, the indentation by tree level, and the RTF form of the lines.

#include <string>
#include <vector>

class TTaskBase;

// The options of the copy dialog, as it opens.
struct TCopyNameOptions {
    bool Address = false;
    bool Hierarchy = false;
    bool Type = false;
    bool Number = false;
    // 0 "None", 1 "Day", 2 "Month", 3 "Quarter".
    int Date = 0;
    bool Name = true;
    bool LogCount = false;
    bool Owner = false;
    bool Coordinator = false;
    bool Indentation = true;
    bool Hyperlink = true;
    // At most one character; empty joins the items as they are.
    std::string Separator = " ";
};

// One taken node: a container, or a node that only shows a caption (a team member or a
// team of the coordination view).
struct TCopyLineNode {
    int Level = 0;
    const TTaskBase* Task = nullptr;
    // A container of a project's tree (not a coordination view's copy).
    bool TreeContainer = false;
    // The names from the top of the tree down to it, for "Hierarchy".
    std::string NamePath;
    std::string Caption;
};

// One paragraph: the indentation, then the text, a link to Link when that is set.
struct TCopyLine {
    std::string Indent;
    std::string Text;
    std::string Link;
    friend bool operator==(const TCopyLine&, const TCopyLine&) = default;
};

TCopyLine CopyNodeLine(const TCopyNameOptions& options, const TCopyLineNode& node, int topLevel);
// The smallest level among the nodes; 0 without nodes.
int TopLevelOf(const std::vector<TCopyLineNode>& nodes);

// An RTF document of the lines in the two styles, "Normal text" and the links as hyperlink
// fields in "Jump" look. Text is in the system's ANSI code page.
std::string CopyLinesRtf(const std::vector<TCopyLine>& lines);
