// Stage 3's small enemies: the puff hit, the impulse boost and the bomb's
// knock-back, the bomb rabbit's blast gap and fuse, the bomb dropper's
// spawn and drop over the real pool, and every spawn stub from its row.
#include <gtest/gtest.h>

#include <iterator>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/stage2/pool_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

struct Row {
    const char* name;
    std::uint32_t entry;
    bool boss;
};

const Row k_rows[] = {
    {"Enemy_BombRabbit_SpawnDropIn", 0x035CB8, false},
    {"Enemy_BombRabbit_SpawnHop", 0x035CF2, false},
    {"Enemy_BombRabbit_SpawnHopPop4", 0x035D2C, false},
    {"Enemy_BombRabbit_SpawnHopFar", 0x035D68, false},
    {"Enemy_BouncingBomb_Spawn", 0x03619C, true},
    {"Enemy_PuffPlant_SpawnH", 0x036416, false},
    {"Enemy_PuffPlant_SpawnA", 0x03643C, false},
    {"Enemy_PuffPlant_SpawnB", 0x036462, false},
    {"Enemy_PuffPlant_SpawnC", 0x03648E, false},
    {"Enemy_PuffPlant_SpawnD", 0x0364BA, false},
    {"Enemy_PuffPlant_SpawnE", 0x036506, false},
    {"Enemy_PuffPlant_SpawnF", 0x036532, false},
    {"Enemy_PuffPlant_SpawnG", 0x036558, false},
    {"Enemy_RabbitPot_SpawnE", 0x036628, false},
    {"Enemy_RabbitPot_SpawnA", 0x03665C, false},
    {"Enemy_RabbitPot_SpawnB", 0x03668E, false},
    {"Enemy_RabbitPot_SpawnC", 0x0366E4, false},
    {"Enemy_RabbitPot_SpawnD", 0x036708, false},
    {"Enemy_DropCarrier_SpawnRabbitsB", 0x036934, false},
    {"Enemy_DropCarrier_SpawnRabbitsC", 0x036968, false},
    {"Enemy_DropCarrier_SpawnRabbits", 0x03699C, false},
    {"Enemy_DropCarrier_SpawnFigures", 0x0369D0, false},
};

// A hand-laid actor (the dropper, the rabbit, the bomb) and a player.
constexpr std::uint32_t k_obj = 0xFFFF9000, k_motion = 0xFFFF9100, k_block = 0xFFFF9200, k_player = 0xFFFF8000;
constexpr std::uint32_t k_script = 0x061000, k_params = 0xFFFF0100, k_gap = 0xFFFFDFBA, k_struck = 0xFFFFDEC6;
constexpr std::uint32_t k_vm2_enter = 0x0007FE, k_caller = 0x050400;
// The pool's first actor: record, motion, script state.
constexpr std::uint32_t k_new = blk(20), k_new_motion = blk(21), k_new_block = blk(22);

bool g_touch_hits;
std::uint32_t g_target;
bool g_after;

class Stage3Enemies : public GameTest {
protected:
    static Cpu actor_cpu()
    {
        Cpu in;
        in.a[2] = k_script;
        in.a[3] = k_motion;
        in.a[4] = k_block;
        in.a[6] = k_obj;
        return in;
    }
    // Where a native that goes on with its actor script continues.
    std::uint32_t continues_at(std::uint32_t routine)
    {
        const RunResult r = run(routine, actor_cpu(), stop_at(k_vm2_enter));
        EXPECT_EQ(r.end, End::address);
        return ram.get32(r.cpu.a[7]);
    }
    RunResult from_caller(std::uint32_t routine, const Cpu& in)
    {
        g_target = routine;
        g_after = false;
        return run(k_caller, in);
    }
};

}  // namespace

// The touch test: Z set when the box could be hit.
QZ_ROUTINE(0x0106A8, EnemyAtk_HitTouch, (u32* d0, u16* d1, u32* a1, u32* a2, u32* a6, qz::Flags* cc))
{
    (void)d0, (void)d1, (void)a1, (void)a2, (void)a6;
    *cc = qz::Flags{false, false, g_touch_hits, false, false};
}

QZ_ROUTINE(0x050400, T_EnemyStubCaller, ())
{
    qz::flow::call(g_target);
    g_after = true;
}

TEST_F(Stage3Enemies, EveryStubSpawnsTheScriptBehindIt)
{
    EXPECT_EQ(std::size(k_rows), 22u);
    for (std::size_t k = 1; k < std::size(k_rows); ++k) EXPECT_LT(k_rows[k - 1].entry, k_rows[k].entry);
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        flight_pool(ram, 8);
        Cpu in;
        in.d[4] = 0x0064;
        in.d[5] = 0xFFF0;
        RunResult res = from_caller(r.entry, in);
        EXPECT_TRUE(g_after);
        EXPECT_EQ(res.cpu.d[0], 0u);
        EXPECT_EQ(res.cpu.a[2], r.entry + 12);
        EXPECT_EQ(ram.get32(k_new_block + 42), r.entry + 12);
        EXPECT_EQ(ram.get16(k_new + 88), r.boss ? 11 : 10);
        EXPECT_EQ(ram.get16(k_new + 62), 0x0064);
        EXPECT_EQ(ram.get16(k_new + 66), 0xFFF0);

        SetUp();
        flight_pool(ram, 3);
        res = from_caller(r.entry, in);
        EXPECT_TRUE(g_after);
        EXPECT_EQ(res.cpu.d[0], 0xFFFFFFFFu);
        EXPECT_EQ(ram.get8(k_free_count), 3);
    }
}

// A hit sets the touched player's Y speed to -4 whole pixels (fraction
// kept) and its motion byte to 10; a miss changes nothing.
TEST_F(Stage3Enemies, PuffHitThrowsTheTouchedPlayerUp)
{
    constexpr std::uint32_t box = 0xFFFF9400, player_motion = 0xFFFF9600;
    ram.put16(box + 46, std::uint16_t(k_player));
    ram.put16(k_player + 8, std::uint16_t(player_motion));
    for (bool hits : {false, true}) {
        SCOPED_TRACE(hits);
        g_touch_hits = hits;
        ram.put32(player_motion + 28, 0x38000).put8(player_motion + 1, 0);
        Cpu in;
        in.a[1] = 0x12345678;
        in.a[2] = box;
        in.a[6] = k_obj;
        const RunResult r = run(0x035740, in);
        EXPECT_EQ(ram.get32(player_motion + 28), hits ? 0xFFFC8000u : 0x38000u);
        EXPECT_EQ(ram.get8(player_motion + 1), hits ? 10 : 0);
        EXPECT_EQ(r.cpu.a[1], hits ? player_motion : 0x12345678u);
    }
}

TEST_F(Stage3Enemies, ImpulseBoostAndBombKnockbackGoOnWithTheirScripts)
{
    ram.put32(k_motion + 2, 0xFFFF0000);  // -$10000
    EXPECT_EQ(continues_at(0x035AE8), 0x035AF6u);
    EXPECT_EQ(ram.get32(k_motion + 2), 0xFFFEC000u);  // -$14000

    constexpr std::uint32_t box = 0xFFFF9400;
    ram.put32(k_struck, box).put32(box + 34, 0xFFFE8000);
    ram.put32(k_motion + 24, 0x10000).put32(k_motion + 36, 0x20000);
    EXPECT_EQ(continues_at(0x0361FC), 0x036210u);
    EXPECT_EQ(ram.get32(k_motion + 24), 0xFFFF8000u);
    EXPECT_EQ(ram.get32(k_motion + 36), 0x00008000u);
}

TEST_F(Stage3Enemies, BlastGapIsRecentForTwentyFrames)
{
    EXPECT_EQ(continues_at(0x035E8C), 0x035E96u);
    EXPECT_EQ(ram.get16(k_gap), 20);
    Cpu in;
    in.d[0] = 0xABCD1234;
    for (std::uint16_t gap = 20; gap >= 1; --gap) {
        ram.put16(k_gap, gap);
        EXPECT_EQ(run(0x035E98, in).cpu.d[0], 1u) << gap;
    }
    ram.put16(k_gap, 0);
    EXPECT_EQ(run(0x035E98, in).cpu.d[0], 0xABCD0000u);
}

// The rate is clamped at $8000 (sums read unsigned), the phase runs on by
// the rate, and the blink is the phase's top bit.
TEST_F(Stage3Enemies, FuseQuickensUpToItsLimit)
{
    struct Case {
        std::uint16_t rate, operand, phase, want_rate, want_phase;
    } cases[] = {{0x7FF0, 0x0020, 0, 0x8000, 0x8000}, {0, 0xFFFF, 0x1000, 0x8000, 0x9000},
                 {0x0100, 0x0010, 0xFFF0, 0x0110, 0x0100}, {0x8000, 0, 0x8000, 0x8000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.rate << " + " << c.operand);
        ram.put16(k_block + 34, c.rate).put16(k_block + 36, c.phase);
        rom.put16(k_script, c.operand);
        const RunResult r = run(0x035EFC, actor_cpu());
        EXPECT_EQ(ram.get16(k_block + 34), c.want_rate);
        EXPECT_EQ(ram.get16(k_block + 36), c.want_phase);
        EXPECT_EQ(r.cpu.d[0] & 0xFFFF, c.want_rate);
        EXPECT_EQ(r.cpu.a[2], k_script + 2);
    }
    for (std::uint16_t phase : {0x7FFF, 0x8000}) {
        ram.put16(k_block + 36, phase);
        EXPECT_EQ(run(0x035F12, actor_cpu()).cpu.d[0] & 0xFFFF, phase >> 15) << phase;
    }
}

// From its trigger record: the target X and the first timer, A1 past both
// words, D0 = 0 with Z set; the caller keeps its A3.
TEST_F(Stage3Enemies, DropperSpawnTakesItsParameterWords)
{
    flight_pool(ram, 8);
    ram.put16(k_params, 0x0234).put16(k_params + 2, 7);
    Cpu in;
    in.d[4] = 0x0050;
    in.d[5] = 0x0060;
    in.a[1] = k_params;
    in.a[3] = 0xA3A3A3A3;
    const RunResult r = run(0x036038, in);
    EXPECT_EQ(ram.get32(k_new_block + 42), 0x036050u);
    EXPECT_EQ(ram.get16(k_new_motion + 20), 0x0234);
    EXPECT_EQ(ram.get16(k_new_block + 26), 7);
    EXPECT_EQ(r.cpu.a[1], k_params + 4);
    EXPECT_EQ(r.cpu.a[3], 0xA3A3A3A3u);
    EXPECT_EQ(r.cpu.a[4], k_new_block);
    EXPECT_EQ(r.cpu.a[6], k_new);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.sr & 0x0F, 0x04);
}

// The dropper 256 px left of its target throws the bomb at 2.5 px a frame
// from its place plus the offsets; the bomb shares the target. A short
// pool answers -1 and writes nothing.
TEST_F(Stage3Enemies, DropBombAimsAtTheDroppersTarget)
{
    for (int free : {8, 3}) {
        SCOPED_TRACE(free);
        SetUp();
        flight_pool(ram, free);
        ram.put32(k_obj + 62, 100u << 16).put32(k_obj + 66, 50u << 16);
        ram.put16(k_block + 16, std::uint16_t(k_player));
        ram.put32(k_player + 46, 356u << 16);
        rom.put16(k_script, 4).put16(k_script + 2, 0xFFF8);
        const RunResult r = run(0x036146, actor_cpu());
        EXPECT_EQ(r.cpu.a[2], k_script + 4);
        EXPECT_EQ(r.cpu.d[1], 0x8000u);
        EXPECT_EQ(r.cpu.d[4] & 0xFFFF, 104u);
        EXPECT_EQ(r.cpu.d[5] & 0xFFFF, 42u);
        if (free == 3) {
            EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
            EXPECT_EQ(ram.get8(k_free_count), 3);
            continue;
        }
        EXPECT_EQ(r.cpu.d[0], 0u);
        EXPECT_EQ(ram.get16(k_new + 88), 11);
        EXPECT_EQ(ram.get32(k_new_block + 42), 0x0361A8u);
        EXPECT_EQ(ram.get16(k_new + 62), 104);
        EXPECT_EQ(ram.get16(k_new + 66), 42);
        EXPECT_EQ(ram.get16(k_new_block + 16), std::uint16_t(k_player));
        EXPECT_EQ(ram.get32(k_new_motion + 24), 0x28000u);
        EXPECT_EQ(ram.get32(k_new_motion + 36), 0x28000u);
        // The dropper's own blocks are the caller's still.
        EXPECT_EQ(r.cpu.a[3], k_motion);
        EXPECT_EQ(r.cpu.a[4], k_block);
        EXPECT_EQ(r.cpu.a[6], k_obj);
    }
}
