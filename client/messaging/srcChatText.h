#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One piece of a shown message: plain text, a link to Target, or the start of a new body
// paragraph.
struct TChatRun {
    enum Kind { Plain, Link, NewPara };
    Kind kind = Plain;
    std::string text;
    std::string target;
    bool operator==(const TChatRun&) const = default;
};

// A word that is an e-mail address: "mailto:..." or a '@' with a '.' after it, without
// any other scheme.
bool IsChatEmail(std::string_view word);
// A word that is a web or in-app address: http, https and ftp, "www." and the in-app
// schemes. Nothing else, so no message makes a link that opens a file or starts a program.
bool IsChatUrl(std::string_view word);
// What a clicked link opens: "www." goes out as http.
std::string ChatLinkUrl(std::string_view target);

// Cuts the text into words at tab, LF, CR, space, comma and semicolon; addresses become
// links, CR starts a new paragraph, LF adds nothing, the other separators stay as text.
std::vector<TChatRun> SplitChatText(std::string_view text);

// "hh:nn" and "dd/MMM/yy hh:nn:ss" of a day number.
std::string ChatTimeText(double when);
std::string ChatDateTimeText(double when);
// "yyyy-MM-dd".
std::string ChatDayText(double when);
bool SameChatDay(double a, double b);

// Captions: "<other> - Conversation" with two participants, else
// "<n> Participants - <a>,<b>,...". ownIndex is the signed-in user's position.
std::string ChatCaption(const std::vector<std::string>& names, int ownIndex);

// The day file of a conversation with one other user inside the log folder:
// "<day>_[<me>,<other>].log", made one safe file name. Empty when it cannot be.
std::string ChatLogFileName(const std::string& day, const std::string& me, const std::string& other);
// The newest write among the folder's files named like a day file of me and other (the
// key right after a 10-character day); empty when there is none.
std::string FindNewestChatLog(
    const std::string& folder, const std::string& me, const std::string& other);
// Appends the block with one write to a file opened for appending, created private and
// never through a link; false when it could not.
bool AppendChatLog(const std::string& path, std::string_view block);
