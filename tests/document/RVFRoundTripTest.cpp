#include "document/RVFReader.h"
#include "document/RVFWriter.h"
#include "platform/core/MemoryStream.h"
#include "tests/document/RVFTestDocs.h"

#include <gtest/gtest.h>

TEST(RVFRoundTrip, GeneratedDocumentsInBinaryAndHexMode) {
    for (const bool binary : { true, false }) {
        for (uint32_t seed = 1; seed <= 1000; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (binary ? " binary" : " hex"));
            TCustomRichView model;
            rvftest::Generate(model, seed, 1 + static_cast<int>(seed % 12));
            if (!binary) {
                model.RVFOptions &= ~rvfoSaveBinary;
            }
            plat::MemoryStream first;
            ASSERT_TRUE(model.WriteRvfStream(first));

            TCustomRichView back;
            back.RVFOptions = model.RVFOptions;
            first.Rewind();
            const TRVFReadStatus status = back.ReadRvfStream(first);
            ASSERT_TRUE(status.Success) << status.Error;
            ASSERT_EQ(status.Warnings, 0);
            ASSERT_EQ(rvftest::DescribeView(back), rvftest::DescribeView(model));

            plat::MemoryStream second;
            ASSERT_TRUE(back.WriteRvfStream(second));
            ASSERT_EQ(second.Bytes(), first.Bytes());
        }
    }
}
