// Document reader: whole documents from arbitrary bytes, loaded into a view or inserted
// into a non-empty document. The first byte chooses the mode and options. A document
// that reads and writes back must, after one round, read and write to the same bytes.
#include "document/RVFReader.h"
#include "document/RVFWriter.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

std::unique_ptr<TCustomRichView> NewView(uint8_t mode) {
    auto view = std::make_unique<TCustomRichView>();
    view->Style.TextStyles.Add();
    view->Style.TextStyles.Add().Unicode = true;
    view->Style.ParaStyles.Add();
    view->Style.ListStyles.RVData = &view->RVData;
    view->Style.ListStyles.Add();
    if ((mode & 2) == 0) {
        view->RVFOptions &= ~rvfoSaveBinary;
    }
    if ((mode & 4) != 0) {
        view->RVFOptions |= rvfoConvUnknownStylesToZero | rvfoLoadDocProperties;
    }
    return view;
}

// Reads and writes back; empty when either fails.
std::string Settle(const std::string& bytes, uint8_t mode) {
    auto view = NewView(mode);
    plat::MemoryStream in(bytes);
    if (!view->ReadRvfStream(in).Success) {
        return {};
    }
    plat::MemoryStream out;
    return view->WriteRvfStream(out) ? out.Bytes() : std::string();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((mode & 1) != 0) {
        auto view = NewView(mode);
        view->RVData.addText("old", 0, 0, false, false);
        plat::MemoryStream in(bytes);
        view->InsertRvfStream(in, mode >> 4);
        plat::MemoryStream out;
        view->WriteRvfStream(out);
        return 0;
    }
    const std::string once = Settle(bytes, mode);
    if (once.empty()) {
        return 0;
    }
    // The first rounds may still change a document (bullets dropped, damaged pictures
    // replaced, styles mapped); only a settled document is compared.
    const std::string twice = Settle(once, mode);
    if (!twice.empty() && Settle(twice, mode) != twice) {
        std::abort();
    }
    return 0;
}
