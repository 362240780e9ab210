// The editor's XML form: a document from arbitrary bytes, loaded or inserted. A refused
// input leaves the view as it was; a read one writes back to a form that reads again.
#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "platform/ui/RichViewXml.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool insert = (data[0] & 1) != 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    TCustomRichView view;
    view.Style.TextStyles.Add();
    view.Style.ParaStyles.Add();
    plat::MemoryStream before;
    view.WriteRvfStream(before);
    if (!ReadRichViewXml(bytes, view, insert)) {
        plat::MemoryStream after;
        view.WriteRvfStream(after);
        if (after.Bytes() != before.Bytes()) {
            std::abort();
        }
        return 0;
    }
    TCustomRichView again;
    if (!ReadRichViewXml(WriteRichViewXml(view), again, false)) {
        std::abort();
    }
    return 0;
}
