/*
 * Writes generated documents, reads them back and writes them again, in binary and in hex mode,
 * and stops at the first seed whose view description or second set of bytes differs.
 */
#include "tests/document/RVFTestBytes.h"
#include "tests/document/RVFTestDocs.h"

#include <gtest/gtest.h>

TEST(RVFRoundTrip, GeneratedDocumentsInBinaryAndHexMode) {
    for (const bool binary : { true, false }) {
        for (uint32_t seed = 1; seed <= 1000; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << (binary ? " binary" : " hex"));
            TCustomRichView model;
            // The last argument runs from 1 to 12: seed 11 gives 12, seed 12 gives 1.
            rvftest::Generate(model, seed, 1 + static_cast<int>(seed % 12));
            if (!binary) {
                model.RVFOptions &= ~rvfoSaveBinary;
            }
            const rvftest::TRoundTrip trip = rvftest::RoundTrip(model);
            ASSERT_TRUE(trip.Status.Success) << trip.Status.Error;
            ASSERT_EQ(trip.Status.Warnings, 0);
            ASSERT_EQ(rvftest::DescribeView(*trip.Back), rvftest::DescribeView(model));
            ASSERT_EQ(trip.Second, trip.First);
        }
    }
}
