// Log-body reader: a record from arbitrary bytes, its body inflated and read into a model.
// A body read whole must write back a document that reads whole again.
#include "client/detail/srcLogBody.h"
#include "document/RVFReader.h"
#include "document/RichView.h"
#include "foundation/Unit_Strm.h"
#include "platform/core/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::MemoryStream bytes(std::string(reinterpret_cast<const char*>(data), size));
    TStreamData record(bytes);
    TCustomRichView view;
    view.Style.TextStyles.Add();
    view.Style.ParaStyles.Add();
    const TLogBodyStatus status = ReadLogBody(record, view);
    if (status == TLogBodyStatus::Whole) {
        plat::MemoryStream out;
        if (view.WriteRvfStream(out)) {
            out.Rewind();
            TCustomRichView again;
            if (!again.ReadRvfStream(out).Success) {
                std::abort();
            }
        }
    }
    return 0;
}
