// Built twice: in the default suite with every 64th float of each domain plus its edges,
// and as the exhaustive sweep (HESTRAN_EVERY_FLOAT) under the ctest label "exhaustive".
#include "MathAgreement.hpp"

#include <gtest/gtest.h>

namespace quorvel::test {
namespace {

#ifdef HESTRAN_EVERY_FLOAT
constexpr uint32_t kStride = 1;
#else
constexpr uint32_t kStride = 64;
#endif

TEST(MathAgreement, DomainsHoldTheEnginesArguments)
{
    EXPECT_EQ(fastmath::floatOf(kPowerOfTenPositive.last), fastmath::kPowerOfTenHighest);
    EXPECT_EQ(fastmath::floatOf(kPowerOfTenNegative.last), fastmath::kPowerOfTenLowest);
    EXPECT_EQ(fastmath::floatOf(kLogarithmTen.first), std::numeric_limits<float>::min());
    EXPECT_EQ(fastmath::floatOf(kLogarithmTen.last), std::numeric_limits<float>::infinity());
}

TEST(MathAgreement, PowerOfTenIsTheLibrarysPowfOfTen)
{
    for (const Domain& d : {kPowerOfTenPositive, kPowerOfTenNegative})
    {
        const SweepResult r = sweep(d.first, d.last, kStride, fastmath::powerOfTen, libraryPowerOfTen);
        EXPECT_EQ(r.differing, 0u) << d.name << ": " << describe(r);
        EXPECT_GT(r.checked, (d.last - d.first) / kStride) << d.name;
    }
}

TEST(MathAgreement, LogarithmTenIsTheLibrarysLog10f)
{
    const Domain d = kLogarithmTen;
    const SweepResult r = sweep(d.first, d.last, kStride, fastmath::logarithmTen, libraryLogarithmTen);
    EXPECT_EQ(r.differing, 0u) << d.name << ": " << describe(r);
}

TEST(MathAgreement, HyperbolicTangentIsTheLibrarysTanhf)
{
    for (const Domain& d : {kHyperbolicTangentPositive, kHyperbolicTangentNegative})
    {
        const SweepResult r = sweep(d.first, d.last, kStride, fastmath::hyperbolicTangent, libraryHyperbolicTangent);
        EXPECT_EQ(r.differing, 0u) << d.name << ": " << describe(r);
    }
}

} // namespace
} // namespace quorvel::test
