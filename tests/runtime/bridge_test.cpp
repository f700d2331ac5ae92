// Slot adapters, call bridges and dispatchers, on generated test routines
// that cover each parameter, result and condition-code kind.
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "runtime/dispatch.h"
#include "tests/support/flow_host.h"
#include "tests/support/game_fiber.h"

using qz::flow::g_regs;
using vt::test::on_fiber;

namespace {
u32 g_seen_d1;
qz::Flags g_seen_flags;
}  // namespace

QZ_ROUTINE(0x003000, K_StoreWord, (u16* d1))
{
    g_seen_d1 = g_regs.d[1];
    *d1 = 0x1234;
}

QZ_ROUTINE(0x003010, K_Values, (u32 d0, u16 d2, s8 d3, u8* d4, s16* d5))
{
    *d4 = u8(d0 + d2 + u32(d3));
    *d5 = s16(-2);
}

QZ_ROUTINE_NZ(0x003020, K_NzByte, (u8* d0)) { *d0 = 0x80; }
QZ_ROUTINE_R_NZ(0x003030, K_NzWordResult, (u32 d1), u16, d0) { return u16(d1); }

QZ_ROUTINE_R(0x003040, K_IsPositive, (s32 d0), bool, cc) { return d0 > 0; }

QZ_ROUTINE(0x003050, K_AllFlags, (qz::Flags* cc))
{
    g_seen_flags = *cc;
    cc->x = !cc->x;
    cc->c = true;
}

QZ_ROUTINE(0x003060, K_ReadFlags, (qz::Flags cc)) { g_seen_flags = cc; }

QZ_ROUTINE_R(0x003070, K_Long, (), u32, d6) { return 0xCAFEF00D; }
QZ_ROUTINE_R(0x003080, K_Byte, (), u8, d7) { return 0x5A; }

// Writes D0, then leaves by an unwind: nothing is written back.
QZ_ROUTINE(0x003090, K_Unwinds, (u32* d0))
{
    *d0 = 0xBAD;
    K_DropAndReturn();
}

QZ_ROUTINE(0x0030A0, K_DropAndReturn, ()) { qz::flow::drop_return(); }

// A child handler: sets Z when D0 is 7; reads A6 only.
QZ_ROUTINE_R(0x0030B0, K_Child, (u32* d0, u32 a6), bool, cc)
{
    *d0 += a6;
    return *d0 == 7;
}

QZ_ROUTINE(0x0030C0, K_Drop, (u32* d0, u16* d1, u16 d4, u32* a2))
{
    *d0 = d4;
    *d1 = 0xFFFF;
    *a2 = 0x00FF8000;
}

namespace {

struct Bridge : ::testing::Test {
    void SetUp() override { vt::test::FlowHost::install(); }
};

}  // namespace

TEST_F(Bridge, AdapterWritesOnlyTheBoundPart)
{
    on_fiber([] {
        g_regs.d[1] = 0xABCD0000;
        qz::flow::call(0x003000);
        EXPECT_EQ(g_regs.d[1], 0xABCD1234u);

        g_regs.d[0] = 1, g_regs.d[2] = 0xFFFF0002, g_regs.d[3] = 0x000000FF;  // D3 byte is -1
        g_regs.d[4] = 0x11111111, g_regs.d[5] = 0x22220007;
        qz::flow::call(0x003010);
        EXPECT_EQ(g_regs.d[4], 0x11111102u);
        EXPECT_EQ(g_regs.d[5], 0x2222FFFEu);

        g_regs.d[6] = 0, g_regs.d[7] = 0xAAAAAAAA;
        qz::flow::call(0x003070);
        qz::flow::call(0x003080);
        EXPECT_EQ(g_regs.d[6], 0xCAFEF00Du);
        EXPECT_EQ(g_regs.d[7], 0xAAAAAA5Au);
    });
}

TEST_F(Bridge, BridgeZeroExtendsAndRestoresTheCaller)
{
    on_fiber([] {
        for (int i = 0; i < 8; ++i) g_regs.d[i] = 0x10 + i;
        for (int i = 0; i < 7; ++i) g_regs.a[i] = 0x20 + i;
        const qz::flow::Regs before = g_regs;
        u16 v = 0x1234;
        K_StoreWord(&v);
        EXPECT_EQ(g_seen_d1, 0x00001234u);
        EXPECT_EQ(v, 0x1234);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(g_regs.d[i], before.d[i]);
        for (int i = 0; i < 7; ++i) EXPECT_EQ(g_regs.a[i], before.a[i]);
        EXPECT_EQ(g_regs.a7, before.a7);
        EXPECT_EQ(K_Long(), 0xCAFEF00Du);  // a bridge hands the result back
        EXPECT_EQ(g_regs.d[6], before.d[6]);
    });
}

TEST_F(Bridge, ConditionCodeModes)
{
    struct Case {
        u32 address, d0, d1;
        u16 sr_in, sr_out;
    } cases[] = {
        // N and Z from D0 at the byte it delivers: N=1 Z=0 V=0 C=0, X kept.
        {0x003020, 0x12345600, 0, 0x2713, 0x2718},
        // ... and at the word of its result.
        {0x003030, 0, 0x00010000, 0x2003, 0x2004},
        // bool false: Z cleared, the rest kept; true sets Z.
        {0x003040, 0, 0, 0x201F, 0x201B},
        {0x003040, 5, 0, 0x2000, 0x2004},
        // All five in and out: X flipped, C set.
        {0x003050, 0, 0, 0x2008, 0x2019},
        // Read only: SR untouched.
        {0x003060, 0, 0, 0x2015, 0x2015},
    };
    for (const Case& c : cases) {
        on_fiber([&] {
            g_regs.d[0] = c.d0, g_regs.d[1] = c.d1, g_regs.sr = c.sr_in;
            qz::flow::call(c.address);
            EXPECT_EQ(g_regs.sr, c.sr_out) << std::hex << c.address;
        });
    }
    on_fiber([] {
        g_regs.sr = 0x0015;
        qz::flow::call(0x003060);
        EXPECT_TRUE(g_seen_flags.x && !g_seen_flags.n && g_seen_flags.z && !g_seen_flags.v && g_seen_flags.c);
        g_regs.sr = 0x0004;
        EXPECT_FALSE(K_IsPositive(-3));  // the bridge answers Z
        EXPECT_TRUE(K_IsPositive(3));
        qz::Flags f{true, false, false, false, false};
        K_AllFlags(&f);
        EXPECT_FALSE(f.x);
        EXPECT_TRUE(f.c);
        qz::Flags raw{};
        reinterpret_cast<unsigned char*>(&raw)[1] = 2;  // N given as a nonzero byte
        qz::bridge::flags_set(&raw);
        EXPECT_EQ(g_regs.sr & 0x1F, 0x08);
    });
}

TEST_F(Bridge, UnwindSkipsWriteBackAndReturn)
{
    on_fiber([] {
        g_regs.d[0] = 1;
        const u32 sp = g_regs.a7;
        qz::flow::call(0x003090);
        EXPECT_EQ(g_regs.d[0], 1u);  // not written back
        EXPECT_EQ(g_regs.a7, sp);
        EXPECT_EQ(qz::g_fn_current, 0u);
    });
}

TEST_F(Bridge, Dispatchers)
{
    on_fiber([] {
        u32 d[8] = {3}, a[7] = {};
        EXPECT_TRUE(ChildHandlerFn(0x0030B0, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &a[0],
                                   &a[1], &a[2], &a[3], &a[4], &a[5], u32(4)));
        EXPECT_EQ(d[0], 7u);
        EXPECT_FALSE(ChildHandlerFn(0x0030B0, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &a[0],
                                    &a[1], &a[2], &a[3], &a[4], &a[5], u32(1)));
        u32 d0 = 0, d7 = 0, a4 = 0, a2 = 0;
        u16 d1 = 1;
        DropSpawnerFn(0x0030C0, &d0, &d1, u16(0x4321), u16(0), &d7, a4, u32(0), &a2);
        EXPECT_EQ(d0, 0x4321u);
        EXPECT_EQ(d1, 0xFFFF);
        EXPECT_EQ(a2, 0x00FF8000u);
    });
}
