// Whether a file may be uploaded into a server directory.
#include "client/repository/srcRepoNames.h"
#include "client/repository/srcRepoUI.h"
#include "client/session/srcTaskClassID.h"

#include <algorithm>
#include <array>

namespace {

// The container states in which nothing may be added: on hold, not used, finished, none.
constexpr std::array<uint8_t, 7> ClosedStates { 5, 11, 17, 23, 24, 26, 27 };

} // namespace

bool TRepoUIProc::CanUploadNew(bool af, std::string_view name, const TRepoDirInfo& dir, bool cr) const {
    if (!cr) {
        return af;
    }
    const TRepoFilePrefix* prefix = FindUploadPrefix(dir, name);
    return prefix != nullptr && PrefixContainerOpen(*prefix);
}

bool TRepoUIProc::CanReplace(bool mf, bool wf, int32_t ownerNo, std::string_view name,
    const TRepoDirInfo& dir, bool cr) const {
    if (!cr) {
        return mf || (wf && ownerNo == login_.Identity.UserNo);
    }
    const TRepoFilePrefix* prefix = FindUploadPrefix(dir, name);
    return prefix != nullptr && PrefixContainerOpen(*prefix);
}

const TRepoFilePrefix* TRepoUIProc::FindUploadPrefix(
    const TRepoDirInfo& dir, std::string_view name) const {
    if (!dir.HasFileList()) {
        return nullptr;
    }
    TRepoFileList& list = const_cast<TRepoDirInfo&>(dir).GetFileList();
    for (int i = 0; i < list.PrefixCount(); ++i) {
        const TRepoFilePrefix* prefix = list.GetPrefix(i);
        // Own prefixes come first: the first of another user's ends them.
        if (prefix->OwnerNo != login_.Identity.UserNo) {
            return nullptr;
        }
        if (name.starts_with(prefix->Name) && PrefixAllowsExtension(*prefix, name)) {
            return prefix;
        }
    }
    return nullptr;
}

bool TRepoUIProc::PrefixAllowsExtension(const TRepoFilePrefix& prefix, std::string_view name) const {
    if (!prefix.StateFlag || prefix.ClassName.empty() || TaskClasses == nullptr) {
        return true;
    }
    const TTaskClassID* cls = TaskClasses->FindByName(prefix.ClassName);
    if (cls == nullptr) {
        return true;
    }
    const size_t dot = name.rfind('.');
    const std::string extension
        = dot == std::string_view::npos ? std::string() : RepoLowerCase(name.substr(dot));
    return cls->AllowsExtension(extension);
}

bool TRepoUIProc::PrefixContainerOpen(const TRepoFilePrefix& prefix) {
    return !prefix.StateFlag
        || std::find(ClosedStates.begin(), ClosedStates.end(), prefix.State) == ClosedStates.end();
}
