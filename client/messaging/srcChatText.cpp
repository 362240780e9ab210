/*
 * Cuts message text into runs for display, formats times and captions, and names, finds and
 * appends the day log files. SplitChatText passes each word to IsChatEmail first and then to
 * IsChatUrl; what neither accepts stays plain. ChatLogFileName also builds the key
 * FindNewestChatLog searches by, so a change to the name format reaches both. No state is kept
 * between calls.
 */
#include "client/messaging/srcChatText.h"

#include "foundation/AppAddress.h"
#include "platform/core/DateTime.h"
#include "platform/core/SafePathComponent.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The prefix must be given in lower case, as only the text's letters A to Z are lowered.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i]) {
            return false;
        }
    }
    return true;
}

bool isSeparator(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == ';';
}

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

} // namespace

bool IsChatEmail(std::string_view word) {
    if (startsWithNoCase(word, "mailto:")) {
        return word.size() > 7;
    }
    if (word.find_first_of(":/\\") != std::string_view::npos) {
        return false;
    }
    const size_t at = word.find('@');
    if (at == std::string_view::npos || at == 0) {
        return false;
    }
    const size_t dot = word.find('.', at + 2);
    return dot != std::string_view::npos && dot + 1 < word.size();
}

bool IsChatUrl(std::string_view word) {
    for (const std::string_view prefix : { "http://", "https://", "ftp://", "www." }) {
        if (startsWithNoCase(word, prefix)) {
            return word.size() > prefix.size();
        }
    }
    return IsAppAddress(word);
}

std::string ChatLinkUrl(std::string_view target) {
    if (startsWithNoCase(target, "www.")) {
        return "http://" + std::string(target);
    }
    return std::string(target);
}

std::vector<TChatRun> SplitChatText(std::string_view text) {
    std::vector<TChatRun> runs;
    // Joins onto a preceding plain run, so "hello, world" comes out as one run, not four pieces.
    auto plain = [&runs](std::string_view piece) {
        if (!runs.empty() && runs.back().kind == TChatRun::Plain) {
            runs.back().text += piece;
        } else {
            runs.push_back({ TChatRun::Plain, std::string(piece), {} });
        }
    };
    auto flush = [&](std::string_view word) {
        if (word.empty()) {
            return;
        }
        if (IsChatEmail(word)) {
            // Only the target gains "mailto:"; the shown word stays as typed.
            const std::string target = startsWithNoCase(word, "mailto:")
                ? std::string(word)
                : "mailto:" + std::string(word);
            runs.push_back({ TChatRun::Link, std::string(word), target });
        } else if (IsChatUrl(word)) {
            runs.push_back({ TChatRun::Link, std::string(word), std::string(word) });
        } else {
            plain(word);
        }
    };
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!isSeparator(c)) {
            continue;
        }
        flush(text.substr(start, i - start));
        start = i + 1;
        if (c == '\r') {
            // Since LF adds no run, "a\r\nb" gives plain "a", one new paragraph and plain "b".
            runs.push_back({ TChatRun::NewPara, {}, {} });
        } else if (c != '\n') {
            plain(text.substr(i, 1));
        }
    }
    // The last word has no separator after it, so the loop leaves it to be flushed here.
    flush(text.substr(start));
    return runs;
}

std::string ChatTimeText(double when) {
    const plat::DateTimeParts parts = plat::DecodeDateTime(when);
    return twoDigits(parts.hour) + ":" + twoDigits(parts.minute);
}

std::string ChatDateTimeText(double when) {
    const plat::DateTimeParts parts = plat::DecodeDateTime(when);
    return twoDigits(parts.day) + "/" + std::string(plat::ShortMonthName(parts.month)) + "/"
        + twoDigits(parts.year % 100) + " " + ChatTimeText(when) + ":" + twoDigits(parts.second);
}

std::string ChatDayText(double when) {
    const plat::DateTimeParts parts = plat::DecodeDateTime(when);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
    return text;
}

bool SameChatDay(double a, double b) {
    // The whole part of a day number is the day and the fraction the time: 45000.2 and 45000.9 are
    // the same day.
    return std::floor(a) == std::floor(b);
}

std::string ChatCaption(const std::vector<std::string>& names, int ownIndex) {
    if (names.size() == 2) {
        // Shows the first name unless that is the signed-in user's; an ownIndex of -1 therefore
        // also gives the first.
        return names[ownIndex == 0 ? 1 : 0] + " - Conversation";
    }
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : ",") + name;
    }
    return std::to_string(names.size()) + " Participants - " + joined;
}

std::string ChatLogFileName(
    const std::string& day, const std::string& me, const std::string& other) {
    return plat::SafePathComponent(day + "_[" + me + "," + other + "].log").value_or("");
}

std::string FindNewestChatLog(
    const std::string& folder, const std::string& me, const std::string& other) {
    // The key as it stands in a safe file name, after a day of 10 plain characters.
    const std::string probe = ChatLogFileName("0000-00-00", me, other);
    if (probe.size() <= 10) {
        return {};
    }
    // Dropping the day leaves the "_[me,other].log" part as SafePathComponent returned it, so it
    // compares equal to names on disk.
    const std::string key = probe.substr(10);
    const QDir dir(QString::fromStdString(folder));
    QString newest;
    QDateTime newestTime;
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        const std::string name = info.fileName().toStdString();
        // The length check keeps compare from starting past the end of a short name, which would
        // throw.
        if (name.size() <= 10 || name.compare(10, key.size(), key) != 0) {
            continue;
        }
        // Files come sorted by name and the comparison is strict, so on equal times the earlier
        // name stays.
        if (newest.isEmpty() || info.lastModified() > newestTime) {
            newest = info.absoluteFilePath();
            newestTime = info.lastModified();
        }
    }
    return newest.toStdString();
}

bool AppendChatLog(const std::string& path, std::string_view block) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ssize_t written;
    do {
        // Retried only when a signal interrupted it before any byte was written. A short write is
        // not continued; the size check below reports it as a failure.
        written = ::write(fd, block.data(), block.size());
    } while (written < 0 && errno == EINTR);
    // Closes before judging the write, so the descriptor is released on failure too, and an error
    // from close also counts as a failed append.
    const bool closed = ::close(fd) == 0;
    return closed && written == static_cast<ssize_t>(block.size());
}
