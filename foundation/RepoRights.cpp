#include "foundation/RepoRights.h"

namespace {

bool IsRepoCode(int code) {
    return code >= 0 && code < RepoPermissionCount;
}

void Put(std::string& permissions, int code, bool grant) {
    permissions[static_cast<size_t>(RepoPermissionPosition(code) - 1)] = grant ? '1' : '0';
}

} // namespace

bool HasRepoPermission(std::string_view permissions, int code) {
    if (!IsRepoCode(code)) {
        return false;
    }
    const auto position = static_cast<size_t>(RepoPermissionPosition(code));
    return permissions.size() >= position && permissions[position - 1] == '1';
}

bool HasAnyRepoPermission(std::string_view permissions) {
    for (int code = rpCD; code <= rpCR; ++code) {
        if (HasRepoPermission(permissions, code)) {
            return true;
        }
    }
    return false;
}

std::string SetRepoPermission(std::string_view permissions, int code, bool grant) {
    if (permissions.size() < static_cast<size_t>(RepoPermissionLength)) {
        return {};
    }
    std::string result(permissions);
    if (!IsRepoCode(code)) {
        return result;
    }
    Put(result, code, grant);
    if (grant) {
        switch (code) {
        case rpMD:
            Put(result, rpCD, true);
            break;
        case rpAF:
        case rpMF:
            Put(result, rpWF, true);
            Put(result, rpCR, false);
            break;
        case rpWF:
            Put(result, rpCR, false);
            break;
        case rpCR:
            Put(result, rpAF, false);
            Put(result, rpWF, false);
            Put(result, rpMF, false);
            break;
        default:
            break;
        }
    } else if (code == rpCD) {
        Put(result, rpMD, false);
    } else if (code == rpWF) {
        Put(result, rpMF, false);
        Put(result, rpAF, false);
    }
    return result;
}
