#include "foundation/StateFile.h"

#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/MemoryStream.h"

#include <cerrno>
#include <cstring>

bool LoadStateFile(TStreamData& record, const std::string& path) {
    const bool read = record.LoadFromFile(path);
    const int error = errno;
    if (read && record.IsWhole()) {
        record.Rewind();
        return true;
    }
    if (!read && error == ENOENT) {
        return false;
    }
    std::string reason = "not a whole record";
    if (!read) {
        reason = std::strerror(error);
    } else if (record.Size() == 0) {
        reason = "empty";
    }
    record.Clear();
    LogUnusableStateFile(path, reason);
    return false;
}

bool ReadToTheEnd(const TStreamData& record) {
    return record.LastLookup() == TLookupResult::Found && record.AtEnd();
}

void LogUnusableStateFile(const std::string& path, const std::string& reason) {
    WriteLog("Fail Load " + path + " : " + reason, LogError);
}

bool SaveStateFile(const std::string& path, std::string_view bytes) {
    if (plat::WriteFileAtomic(path, bytes)) {
        return true;
    }
    LogUnsavedStateFile(path, std::strerror(errno));
    return false;
}

bool SaveStateFile(const TStreamData& record, const std::string& path) {
    return SaveStateFile(path, record.Stream().Bytes());
}

void LogUnsavedStateFile(const std::string& path, const std::string& reason) {
    WriteLog("Fail Save " + path + " : " + reason, LogError);
}
