// Feeds arbitrary bytes to the Logs tab's readers: the (8,6) list reply, with and without
// a search, and the two per-container cache files. Forged counts must neither spin nor
// allocate beyond what the bytes hold; a damaged file must read as missing.
#include "client/detail/srcPrjTaskLogRules.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        plat::MemoryStream stream(bytes);
        TStreamData reply(stream);
        const TLogListReply list = ReadLogListReply(reply, (data[0] & 0x80) != 0);
        TStreamData again;
        for (const TTaskLogHead& head : list.Heads) {
            head.WriteToStream(again);
        }
        break;
    }
    default: {
        static const std::string path
            = std::filesystem::temp_directory_path() / ("fuzz_loglist." + std::to_string(getpid()));
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        if (data[0] % 3 == 1) {
            if (const auto cache = ReadLogListCache(path)) {
                TStreamData record;
                WriteLogListCache(record, *cache);
            }
        } else {
            ReadLogStateFile(path);
        }
        break;
    }
    }
    return 0;
}
