#include "client/session/srcSettingsFile.h"

#include "foundation/StateFile.h"

bool SaveSettingsFile(const TStreamData& data, const std::string& path) {
    return SaveStateFile(data, path);
}
