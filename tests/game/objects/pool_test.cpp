// The object pool: its free list after set-up, the order blocks go out and
// come back in, the unsigned free count and the condition codes of each
// routine.
#include <gtest/gtest.h>

#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_init = 0x0086E6, k_alloc = 0x0086FE, k_alloc_clear = 0x008718, k_free = 0x008764,
                        k_has_free = 0x008772, k_clear = 0x008780;

class Pool : public ObjTest {};

}  // namespace

TEST_F(Pool, SetUpHandsOutEveryBlockInAddressOrderThenFails)
{
    Cpu in;
    in.d[0] = 0xABCD008C;  // only the word counts
    in.a[0] = 0x00FFAD54;
    RunResult r = run(k_init, in);
    EXPECT_TRUE(same_cpu(in, r.cpu));
    EXPECT_EQ(ram.get16(k_free_head), 0xAD54);
    EXPECT_EQ(free_count(), 140);
    EXPECT_EQ(ram.get16(blk(0)), 0xADAE);
    EXPECT_EQ(ram.get16(blk(139)), 0xDE8C);  // just past the pool: never followed

    Cpu cpu;
    cpu.cc("XNZVC");
    for (int k = 0; k < 140; ++k) {
        r = run(k_alloc, cpu);
        Cpu want = cpu;
        want.d[0] = 0;
        want.a[0] = blk(k);
        want.cc("X-Z--");
        ASSERT_TRUE(same_cpu(want, r.cpu)) << "block " << k;
        if (k == 0) {
            EXPECT_EQ(free_count(), 139);  // 140 is $8C, unsigned
        }
        cpu = r.cpu;
    }
    EXPECT_EQ(ram.get16(k_free_head), 0xDE8C);
    r = run(k_alloc, cpu);
    Cpu want = cpu;
    want.d[0] = 0xFFFFFFFF;
    want.cc("XN---");
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(free_count(), 0);
    EXPECT_EQ(ram.get16(k_free_head), 0xDE8C);
}

TEST_F(Pool, SetUpOfNoBlocksWritesNoLink)
{
    ram.put16(0xFFAD54, 0x1234);
    Cpu in;
    in.d[0] = 0x00FF0000;
    in.a[0] = 0xFFFFAD54;
    run(k_init, in);
    EXPECT_EQ(free_count(), 0);
    EXPECT_EQ(ram.get16(k_free_head), 0xAD54);
    EXPECT_EQ(ram.get16(0xFFAD54), 0x1234);
}

// A returned block goes to the head of the free list and out again next;
// returning changes only Z, set when the count wraps to 0.
TEST_F(Pool, AReturnedBlockIsHandedOutNext)
{
    struct Case {
        std::uint8_t count;
        const char* cc_in;
        const char* cc_out;
    } cases[] = {{5, "XN-VC", "XN-VC"}, {5, "--Z--", "-----"}, {255, "X----", "X-Z--"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.count));
        SetUp();
        free_list({blk(3), blk(4)}, c.count);
        Cpu in;
        in.a[0] = blk(7);
        in.cc(c.cc_in);
        const RunResult r = run(k_free, in);
        Cpu want = in;
        want.cc(c.cc_out);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(free_count(), std::uint8_t(c.count + 1));
        EXPECT_EQ(ram.get16(k_free_head), std::uint16_t(blk(7)));
        EXPECT_EQ(ram.get16(blk(7)), std::uint16_t(blk(3)));
        if (c.count != 255) {
            EXPECT_EQ(run(k_alloc).cpu.a[0], blk(7));
        }
    }
}

TEST_F(Pool, HasFreeComparesD0sLowByteUnsigned)
{
    struct Case {
        std::uint32_t d0;
        std::uint8_t count;
        std::uint32_t want;
    } cases[] = {
        {0x0100, 0, 0}, {3, 2, 0xFFFFFFFF}, {3, 3, 0}, {0x8C, 140, 0}, {0x8D, 140, 0xFFFFFFFF}, {0xFF, 254, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d0);
        ram.put8(k_free_count, c.count);
        Cpu in;
        in.d[0] = c.d0;
        in.cc("X-Z-C");
        const RunResult r = run(k_has_free, in);
        Cpu want = in;
        want.d[0] = c.want;
        want.cc(c.want ? "XN---" : "X-Z--");
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(free_count(), c.count);
    }
}

// Clearing sets the 90 bytes, link word included, and no byte beyond. The
// clearing allocation reports nothing, also when the pool is empty.
TEST_F(Pool, ClearingTouchesTheBlockAlone)
{
    for (std::uint8_t count : {2, 0}) {
        SCOPED_TRACE(int(count));
        SetUp();
        ram.bytes(blk(1) - 2, std::vector<std::uint8_t>(94, 0xFF));
        ram.put16(k_free_head, std::uint16_t(blk(1)));
        ram.put8(k_free_count, count);
        Cpu in;
        in.d[0] = 0x55;
        in.a[0] = 0xFFFF1000;
        in.cc("-N--C");
        const RunResult r = run(k_alloc_clear, in);
        Cpu want = in;
        if (count) want.a[0] = blk(1);
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(free_count(), count ? 1 : 0);
        const std::vector<std::uint8_t> bytes = ram.get(blk(1) - 2, 94);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], count && i >= 2 && i < 92 ? 0 : 0xFF) << i;
    }

    SetUp();
    ram.bytes(blk(5), std::vector<std::uint8_t>(91, 0xFF));
    Cpu in;
    in.d[0] = 0x12345678;
    in.a[0] = blk(5);
    in.cc("XNZVC");
    const RunResult r = run(k_clear, in);
    Cpu want = in;
    want.d[0] = 0;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(ram.get(blk(5), 90), std::vector<std::uint8_t>(90, 0));
    EXPECT_EQ(ram.get8(blk(5) + 90), 0xFF);
}
