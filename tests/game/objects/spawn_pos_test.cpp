// The spawn position routines: the position each one hands its spawn
// routine (with the wide view's placement at the camera-offset edges and
// the flips of the offset form), and the register contract around the
// call: the operands, the saved A3-A6 and what comes back.
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/objects/objects_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_at_centre = 0x008D12, k_at_camera_ofs = 0x008D34, k_at_anchor = 0x008D52,
                        k_at_draw_pos = 0x008D5C, k_at_own_pos = 0x008D66, k_at_own_ofs = 0x008D80;
constexpr std::uint32_t k_target = 0x7F050300;  // called at $050300; A0 gets the whole long
constexpr std::uint32_t k_ops = 0xFFFF9000;
constexpr std::uint32_t k_actor = blk(50), k_sprite = blk(51);

// The registers the stand-in spawn routine was entered with, and the four
// longs above its return address.
struct Entry {
    std::uint32_t d[8], a[7], stack[4];
    std::uint16_t operand;
};
Entry g_entry;

class SpawnPos : public ObjTest {
protected:
    void SetUp() override
    {
        ObjTest::SetUp();
        ram.put32(0xFFDFC4, 0x03E81234);  // camera (1000, 50) px
        ram.put32(0xFFDFC8, 0x00325678);
        ram.put16(k_actor + 62, 100);
        ram.put16(k_actor + 66, 50);
        ram.put32(k_actor + 70, 0x01F4ABCD);
        ram.put32(k_actor + 74, 0x00C8ABCD);
        ram.put16(k_actor + 78, std::uint16_t(-7));
        ram.put16(k_actor + 80, 300);
    }
    // The operands: the spawn routine, the position words if any, then the
    // spawn routine's own word.
    void operands(bool position, std::int16_t x = 0, std::int16_t y = 0)
    {
        ram.put32(k_ops, k_target);
        std::uint32_t a = k_ops + 4;
        if (position) {
            ram.put16(a, std::uint16_t(x));
            ram.put16(a + 2, std::uint16_t(y));
            a += 4;
        }
        ram.put16(a, 0xBEEF);
    }
    Cpu caller()
    {
        Cpu in;
        for (int i = 0; i < 8; ++i) in.d[i] = 0xD0D00000u + 0x01010000u * std::uint32_t(i);
        in.a[0] = 0xA0A0A0A0;
        in.a[1] = 0xA1A1A1A1;
        in.a[2] = k_ops;
        in.a[3] = 0xA3A3A3A3;
        in.a[4] = 0xA4A4A4A4;
        in.a[5] = k_sprite;
        in.a[6] = k_actor;
        in.cc("-N-V-");
        return in;
    }
};

}  // namespace

// Takes its one operand word at A1 and steps past it, then leaves new
// values in every other register and in the flags.
QZ_ROUTINE(0x050300, T_SpawnTarget,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    u32* d[8] = {d0, d1, d2, d3, d4, d5, d6, d7};
    u32* a[7] = {a0, a1, a2, a3, a4, a5, a6};
    for (int i = 0; i < 8; ++i) g_entry.d[i] = *d[i];
    for (int i = 0; i < 7; ++i) g_entry.a[i] = *a[i];
    for (int i = 0; i < 4; ++i) g_entry.stack[i] = mem_read32(qz::flow::stack_pointer() + 4 + 4 * std::uint32_t(i));
    g_entry.operand = mem_read16(*a1);
    *a1 += 2;
    for (int i = 0; i < 8; ++i) *d[i] = 0xE0000000u + std::uint32_t(i);
    for (int i = 0; i < 7; ++i)
        if (i != 1) *a[i] = 0xEA000000u + std::uint32_t(i);
    *cc = qz::Flags{true, false, true, false, true};
}

TEST_F(SpawnPos, PositionsHandedToTheSpawnRoutine)
{
    struct Case {
        const char* what;
        std::uint32_t routine;
        bool position;
        std::int16_t x, y;
        int left, right;  // the wide view's placement extents
        std::uint16_t attr;
        std::int16_t want_x, want_y;
        std::vector<HookCall> hooks;
    } cases[] = {
        {"screen centre", k_at_centre, false, 0, 0, 40, 40, 0, 1160, 162, {}},
        {"camera offset beyond the right edge", k_at_camera_ofs, true, 352, -10, 0, 0, 0, 1352, 40,
         {{"ws_place_right", {}}, {"ws_note_place", {2, 352, 0, 0, k_target}}}},
        {"moved out by a wide right extent", k_at_camera_ofs, true, 352, -10, 40, 40, 0, 1392, 40,
         {{"ws_place_right", {}}, {"ws_note_place", {2, 352, 40, 0, k_target}}}},
        {"320 is beyond", k_at_camera_ofs, true, 320, 0, 40, 40, 0, 1360, 50,
         {{"ws_place_right", {}}, {"ws_note_place", {2, 320, 40, 0, k_target}}}},
        {"moved out by a wide left extent", k_at_camera_ofs, true, -32, 0, 40, 40, 0, 928, 50,
         {{"ws_place_left", {}}, {"ws_note_place", {2, -32, -40, 0, k_target}}}},
        {"0 is on the screen", k_at_camera_ofs, true, 0, 0, 40, 40, 0, 1000, 50,
         {{"ws_note_place", {2, 0, 0, 0, k_target}}}},
        {"319 is on the screen", k_at_camera_ofs, true, 319, 0, 40, 40, 0, 1319, 50,
         {{"ws_note_place", {2, 319, 0, 0, k_target}}}},
        {"anchor", k_at_anchor, false, 0, 0, 40, 40, 0, 500, 200, {}},
        {"drawn position", k_at_draw_pos, false, 0, 0, 40, 40, 0, -7, 300, {}},
        {"own position", k_at_own_pos, false, 0, 0, 40, 40, 0, 100, 50, {}},
        {"own offset", k_at_own_ofs, true, 16, -8, 40, 40, 0x0000, 116, 42, {}},
        {"own offset, flipped horizontally", k_at_own_ofs, true, 16, -8, 40, 40, 0x0800, 84, 42, {}},
        {"own offset, flipped vertically", k_at_own_ofs, true, 16, -8, 40, 40, 0x1000, 116, 58, {}},
        {"own offset, flipped both ways", k_at_own_ofs, true, 16, -8, 40, 40, 0x1800, 84, 58, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        hooks.place_left = c.left;
        hooks.place_right = c.right;
        ram.put16(k_sprite + 56, std::uint16_t(c.attr | 0x0123));
        operands(c.position, c.x, c.y);
        const Cpu in = caller();
        run(c.routine, in);
        EXPECT_EQ(g_entry.d[4], (in.d[4] & 0xFFFF0000) | std::uint16_t(c.want_x));
        EXPECT_EQ(g_entry.d[5], (in.d[5] & 0xFFFF0000) | std::uint16_t(c.want_y));
        // The offset form hands on D0.w = the vertical offset as applied.
        const std::uint16_t d0 = c.routine != k_at_own_ofs ? std::uint16_t(in.d[0])
                                 : c.attr & 0x1000 ? std::uint16_t(-c.y)
                                                   : std::uint16_t(c.y);
        EXPECT_EQ(g_entry.d[0], (in.d[0] & 0xFFFF0000) | d0);
        EXPECT_EQ(hooks.calls, c.hooks);
    }
}

TEST_F(SpawnPos, RegistersAroundTheSpawnRoutine)
{
    for (std::uint32_t routine : {k_at_centre, k_at_camera_ofs, k_at_anchor, k_at_draw_pos, k_at_own_pos, k_at_own_ofs}) {
        SCOPED_TRACE(routine);
        SetUp();
        const bool position = routine == k_at_camera_ofs || routine == k_at_own_ofs;
        operands(position);
        const std::uint32_t own = k_ops + (position ? 8 : 4);
        const Cpu in = caller();
        const RunResult r = run(routine, in);

        // Entered with A0 = the routine's whole long, A1 = A2 = its
        // operands, the caller's A3-A6, and those four saved above its
        // return address, A3 lowest.
        EXPECT_EQ(calls(), (std::vector<std::uint32_t>{routine, 0x050300}));
        EXPECT_EQ(g_entry.a[0], k_target);
        EXPECT_EQ(g_entry.a[1], own);
        EXPECT_EQ(g_entry.a[2], own);
        EXPECT_EQ(g_entry.operand, 0xBEEF);
        for (int i = 3; i < 7; ++i) {
            EXPECT_EQ(g_entry.a[i], in.a[i]);
            EXPECT_EQ(g_entry.stack[i - 3], in.a[i]);
        }
        EXPECT_EQ(g_entry.d[1], in.d[1]);
        EXPECT_EQ(g_entry.d[7], in.d[7]);

        // Back: what the spawn routine left in D0, D1, D4, D5, D7, A1 and
        // the flags, A2 = its A1; the rest the caller's.
        Cpu want = in;
        for (int i : {0, 1, 4, 5, 7}) want.d[i] = 0xE0000000u + std::uint32_t(i);
        want.a[1] = want.a[2] = own + 2;
        want.cc("X-Z-C");
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
