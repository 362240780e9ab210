#include "platform/ui/RichViewBridge.h"

#include "document/RichView.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/RVFTestDocs.h"

#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

std::string Rvf(const TCustomRichView& view) {
    plat::MemoryStream stream;
    EXPECT_TRUE(view.WriteRvfStream(stream));
    return stream.Bytes();
}

} // namespace

TEST(GuiRichViewBridge, GeneratedDocumentsComeBackByteForByte) {
    for (const bool binary : { true, false }) {
        for (uint32_t seed = 1; seed <= 120; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (binary ? " binary" : " hex"));
            TCustomRichView view;
            rvftest::Generate(view, seed, 1 + static_cast<int>(seed % 12));
            if (!binary) {
                view.RVFOptions &= ~rvfoSaveBinary;
            }
            const std::string before = Rvf(view);
            const std::string described = rvftest::DescribeView(view) + rvftest::Describe(view.RVData);
            QTextDocument doc;
            plat::RichViewToDocument(view, doc);
            plat::DocumentToRichView(doc, view);
            ASSERT_EQ(rvftest::DescribeView(view) + rvftest::Describe(view.RVData), described);
            ASSERT_EQ(Rvf(view), before);
        }
    }
}
