#pragma once

// Fixtures of the repository model's tests: records written out by hand from their field
// tables (the record writer under test makes none of them), a sign-in, a tree as text.

#include "client/repository/srcRepoUI.h"
#include "platform/core/AnsiCodec.h"
#include "tests/client/ConfigRecordBytes.h"

#include <QStandardItem>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace repobytes {

using namespace recbytes;

// Type 10: int32 count, then short strings.
inline std::string Strings(std::initializer_list<std::string_view> items) {
    std::string bytes = Header(10, {}) + Le32(static_cast<int64_t>(items.size()));
    for (std::string_view s : items) {
        bytes += char(s.size()) + std::string(s);
    }
    return bytes;
}
inline std::string Date(std::string_view yyyymmdd) {
    return Header(13, {}) + char(yyyymmdd.size()) + std::string(yyyymmdd);
}
inline std::string DateTime(std::string_view digits, std::string_view name = {}) {
    return Header(12, name) + char(digits.size()) + std::string(digits);
}

// One permission entry: owner object, member, type, rights.
inline std::string Entry(int32_t owner, int32_t member, uint8_t type, std::string_view rights) {
    return Int(owner) + Int(member) + Byte(type) + Str(rights);
}

// A directory of the (7,1) reply: the parent number, then the record.
inline std::string TreeEntry(int32_t parent, int32_t no, std::string_view name, int32_t ownerNo = 7,
    std::string_view ownerId = "alice", int32_t exp = 0) {
    return Int(parent)
        + Sub(Int(no, "No") + Str(name, "NAME") + Int(ownerNo, "UNO") + Str(ownerId, "UID")
            + Int(exp, "EXP"));
}

// A file entry of the (7,4) reply.
inline std::string FileEntry(std::string_view name, uint32_t low, uint32_t high, int32_t size,
    int32_t ownerNo, std::string_view ownerId) {
    return Sub(Str(name, "NAME") + Int(int32_t(low), "UTCL") + Int(int32_t(high), "UTCH")
        + Int(size, "SIZE") + Int(ownerNo, "UNO") + Str(ownerId, "UID"));
}

// A container prefix entry of the (7,4) reply: thirteen untagged fields.
inline std::string PrefixEntry(std::string_view text, int32_t ownerNo, int32_t containerNo,
    bool stateFlag = false, std::string_view className = {}, uint8_t state = 0) {
    return Sub(Str(text) + Int(0) + Int(0) + Int(ownerNo) + Str("owner") + Int(1) + Int(containerNo)
        + Bool(stateFlag) + Str(className) + Byte(state) + Byte(0) + Bool(false) + Bool(false));
}

} // namespace repobytes

namespace repotest {

inline TRepoLogin LoginOf(
    int32_t no, const char* id, bool admin, std::vector<int32_t> groups = {}) {
    TRepoLogin login;
    login.Identity.UserNo = no;
    login.Identity.IsAdmin = admin;
    login.Identity.GroupNos = std::move(groups);
    login.UserID = id;
    return login;
}

// "Name(child,child)" for every node below the given one, children in tree order.
inline std::string Dump(TRepoDirNode* node) {
    std::string out;
    for (TRepoDirNode* c = node->FirstChild(); c; c = c->NextSibling()) {
        out += (out.empty() ? "" : ",") + c->Text();
        if (c->HasChildren()) {
            out += "(" + Dump(c) + ")";
        }
    }
    return out;
}

// The child of a tree item with that text; none when there is no such child or no item.
inline QStandardItem* ChildNamed(QStandardItem* parent, const QString& name) {
    for (int r = 0; parent && r < parent->rowCount(); ++r) {
        if (parent->child(r)->text() == name) {
            return parent->child(r);
        }
    }
    return nullptr;
}

// A log-pane line as the tests compare it: in the code page where it holds it (the text of
// the wire and the records), else as the file system spells it (UTF-8).
inline std::string LineBytes(const QString& text) {
    return plat::AnsiCodec::FromUnicode(text).value_or(text.toStdString());
}

} // namespace repotest
