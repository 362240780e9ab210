#include "client/session/srcSettingsFile.h"

#include "foundation/Unit_Logs.h"
#include "foundation/Unit_Strm.h"

#include <cerrno>
#include <cstring>

bool SaveSettingsFile(const TStreamData& data, const std::string& path) {
    if (data.SaveToFile(path)) {
        return true;
    }
    const int error = errno;
    WriteLog("Fail Save " + path + " : " + std::strerror(error), LogError);
    return false;
}
