// Built twice: in the default suite with every 64th float of each domain plus its edges,
// and as the exhaustive sweep (HESTRAN_EVERY_FLOAT) under the ctest label "exhaustive".
#include "dsp/HyperbolicTangentLanes.hpp"
#include "dsp/PowerOfTenLanes.hpp"
#include "tests/dsp/MathAgreement.hpp"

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

// The four-lane form, lane by lane against the library, beside lanes of ordinary values (so
// the lanes go the vector way unless x itself is one the scalar function treats apart). The
// lanes share every instruction, so the whole sweep takes one lane; the sample takes two.
float tanhInLane(const float x, const int lane)
{
    float in[4] = {0.3f, -0.7f, 1.5f, -9.0f};
    in[lane] = x;
    float out[4];
    fastmath::hyperbolicTangentLanes(in, out);
    return out[lane];
}

#ifdef HESTRAN_EVERY_FLOAT
constexpr int kSweptLanes[] = {0};
#else
constexpr int kSweptLanes[] = {0, 3};
#endif

TEST(MathAgreement, HyperbolicTangentLanesAreTheLibrarysTanhf)
{
    for (const Domain& d : {kHyperbolicTangentPositive, kHyperbolicTangentNegative})
        for (const int lane : kSweptLanes)
        {
            const SweepResult r = sweep(d.first, d.last, kStride, [lane](float x) { return tanhInLane(x, lane); },
                                        libraryHyperbolicTangent);
            EXPECT_EQ(r.differing, 0u) << d.name << ", lane " << lane << ": " << describe(r);
        }
}

// The four-lane 10^x the same way, beside arguments of the engine's gains. Lanes 0 and 1 and
// lanes 2 and 3 go through different registers: the sample takes one lane of each pair.
float powerOfTenInLane(const float x, const int lane)
{
    float in[4] = {-0.2f, 0.0f, 0.9f, -4.5f};
    in[lane] = x;
    float out[4];
    fastmath::powerOfTenLanes(in, out);
    return out[lane];
}

TEST(MathAgreement, PowerOfTenLanesAreTheLibrarysPowfOfTen)
{
    for (const Domain& d : {kPowerOfTenPositive, kPowerOfTenNegative})
        for (const int lane : kSweptLanes)
        {
            const SweepResult r = sweep(d.first, d.last, kStride, [lane](float x) { return powerOfTenInLane(x, lane); },
                                        libraryPowerOfTen);
            EXPECT_EQ(r.differing, 0u) << d.name << ", lane " << lane << ": " << describe(r);
        }
}

// Outside the domain, a lane sends the call the scalar way; the other lanes keep their values.
TEST(MathAgreement, PowerOfTenLanesOutsideTheDomain)
{
    const float in[4] = {-0.5f, 40.0f, std::numeric_limits<float>::quiet_NaN(), -40.0f};
    float out[4];
    fastmath::powerOfTenLanes(in, out);
    EXPECT_EQ(fastmath::bitsOf(out[0]), fastmath::bitsOf(libraryPowerOfTen(-0.5f)));
    EXPECT_EQ(out[1], std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_EQ(out[3], 0.0f);
}

} // namespace
} // namespace quorvel::test
