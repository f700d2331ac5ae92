// Effect touches and hits: the player and enemy touch tests and the
// registers they leave, the hit routine run on every player box touched,
// the phase operations off and on their phase, the phase sources, and the
// effect's body box from an empty pool to its energy running out and the
// kill.
#include <functional>
#include <gtest/gtest.h>

#include "qz_routines.h"
#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000;
constexpr std::uint16_t branch_touch_player = 0x65B4, hit_players_on_phase = 0x65D6, hit_players = 0x65E8,
                        branch_touch_enemy_on_phase = 0x661C, take_hit_phase_a = 0x6690,
                        take_hit_phase_b = 0x669E, body_box = 0x66E2;
constexpr std::uint32_t k_hit_routine = 0x000184;
constexpr std::uint32_t k_frame_toggle = 0xFFFFF4B6, k_phase_a = 0xFFFFF4B2, k_phase_b = 0xFFFFF4B3;
constexpr std::uint32_t k_player_tail = 0xFFFFDEB0, k_enemy_tail = 0xFFFFDEB8, k_enemy_head = 0xFFFFDEB4;

std::vector<Cpu> g_hits;
std::function<void(u32* d6)> g_on_hit;

}  // namespace

// The hit routine notes the registers it is run with; a test may make it
// change the test box.
QZ_ROUTINE(0x000184, T_HitRoutine, (u32* d6))
{
    g_hits.push_back(cpu_now());
    if (g_on_hit) g_on_hit(d6);
}

namespace {

class Vm4HitTest : public Vm4Test {
protected:
    void SetUp() override
    {
        Vm4Test::SetUp();
        g_hits.clear();
        g_on_hit = nullptr;
        self = effect(0);
    }
    std::uint32_t box(bool player, std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t b)
    {
        const std::uint32_t a = linked_box(player);
        ram.put16(a + 18, std::uint16_t(l)).put16(a + 20, std::uint16_t(t));
        ram.put16(a + 22, std::uint16_t(r)).put16(a + 24, std::uint16_t(b));
        return a;
    }
    // The operation at S, then note 1 where it goes on and note 2 at its
    // branch target.
    void plant(std::uint16_t code, std::initializer_list<std::uint16_t> operands)
    {
        Script(S)
            .op(code)
            .ops(operands)
            .rel("hit")
            .ops({op4::note, 1, op4::ret})
            .label("hit")
            .ops({op4::note, 2, op4::ret})
            .plant(rom);
    }
    Note go(std::uint16_t code, Cpu in = {})
    {
        notes().clear();
        run_op(code, S + 2, self, in);
        EXPECT_EQ(notes().size(), 1u);
        return notes().empty() ? Note{} : notes()[0];
    }
    std::vector<std::uint32_t> enemy_boxes()
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t b = 0xFFFF0000u | ram.get16(k_enemy_head); b != k_enemy_tail && out.size() < 10;
             b = 0xFFFF0000u | ram.get16(b))
            out.push_back(b);
        return out;
    }
    std::uint32_t self = 0;
};

Cpu at_centre(std::uint16_t x, std::uint16_t y)
{
    Cpu in;
    in.d[0] = 0x0000AAAA;
    in.d[4] = 0x12340000u | x;
    in.d[5] = 0x56780000u | y;
    return in;
}

}  // namespace

// 8, 4 around (100, 50) is 92..108 by 46..54, edges inclusive. A touch
// branches with D4/D5 on the left and top edges, D2/D3 on the centre and
// D6/D7 on the right and bottom; no touch puts D4/D5 back on the centre.
TEST_F(Vm4HitTest, PlayerTouchTestsTheBoxAroundTheCentreEdgesInclusive)
{
    struct Case {
        std::int16_t l, t, r, b;
        bool touches;
    };
    const Case cases[] = {{108, 50, 120, 52, true},  {109, 50, 120, 52, false}, {80, 50, 92, 52, true},
                          {80, 50, 91, 52, false},   {100, 40, 100, 46, true},  {100, 40, 100, 45, false},
                          {100, 54, 100, 60, true},  {100, 55, 100, 60, false}, {0, 0, 300, 300, true}};
    plant(branch_touch_player, {8, 4});
    box(false, 0, 0, 300, 300);  // enemy boxes are not player boxes
    const std::uint32_t b = box(true, 0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.l << "," << c.t << ".." << c.r << "," << c.b);
        ram.put16(b + 18, std::uint16_t(c.l)).put16(b + 20, std::uint16_t(c.t));
        ram.put16(b + 22, std::uint16_t(c.r)).put16(b + 24, std::uint16_t(c.b));
        const Note n = go(branch_touch_player, at_centre(100, 50));
        EXPECT_EQ(n.tag, c.touches ? 2 : 1);
        EXPECT_EQ(n.cpu.d[2] & 0xFFFF, 100u);
        EXPECT_EQ(n.cpu.d[3] & 0xFFFF, 50u);
        EXPECT_EQ(n.cpu.d[6] & 0xFFFF, 108u);
        EXPECT_EQ(n.cpu.d[7] & 0xFFFF, 54u);
        EXPECT_EQ(n.cpu.d[4], 0x12340000u | (c.touches ? 92 : 100));
        EXPECT_EQ(n.cpu.d[5], 0x56780000u | (c.touches ? 46 : 50));
        EXPECT_EQ(n.cpu.d[0], c.touches ? 0xFFFFFFFFu : 0x0000AAAAu);
        EXPECT_EQ(n.cpu.a[2], c.touches ? b : k_player_tail);
    }
}

// The routine runs once per overlapping player box in list order (boxes
// that do not overlap are passed by), with A2 on the box, A3 the routine
// long as given, A4 on the rel16, D0 = -1 and the test box; then the
// operation branches with D4/D5 on the centre. No touch: no call, no branch.
TEST_F(Vm4HitTest, HitPlayersRunsTheRoutineOnEveryTouchedBoxThenBranches)
{
    const std::uint32_t first = box(true, 95, 45, 96, 46);
    box(true, 200, 200, 210, 210);
    const std::uint32_t second = box(true, 104, 52, 130, 60);
    box(false, 0, 0, 300, 300);
    plant(hit_players, {8, 4, 0xAB00, std::uint16_t(k_hit_routine)});
    const Note n = go(hit_players, at_centre(100, 50));
    ASSERT_EQ(g_hits.size(), 2u);
    EXPECT_EQ(g_hits[0].a[2], first);
    EXPECT_EQ(g_hits[1].a[2], second);
    for (const Cpu& h : g_hits) {
        EXPECT_EQ(h.a[3], 0xAB000000u | k_hit_routine);
        EXPECT_EQ(h.a[4], S + 10);
        EXPECT_EQ(h.a[6], self);
        EXPECT_EQ(h.d[0], 0xFFFFFFFFu);
        EXPECT_EQ(h.d[2] & 0xFFFF, 100u);
        EXPECT_EQ(h.d[3] & 0xFFFF, 50u);
        EXPECT_EQ(h.d[4], 0x12340000u | 92);
        EXPECT_EQ(h.d[5], 0x56780000u | 46);
        EXPECT_EQ(h.d[6] & 0xFFFF, 108u);
        EXPECT_EQ(h.d[7] & 0xFFFF, 54u);
    }
    EXPECT_EQ(n.tag, 2);
    EXPECT_EQ(n.cpu.d[4], 0x12340000u | 100);
    EXPECT_EQ(n.cpu.d[5], 0x56780000u | 50);

    g_hits.clear();
    const Note miss = go(hit_players, at_centre(400, 400));
    EXPECT_TRUE(g_hits.empty());
    EXPECT_EQ(miss.tag, 1);
    EXPECT_EQ(miss.cpu.d[4], 0x12340000u | 400);
    EXPECT_EQ(miss.cpu.d[0], 0x0000AAAAu);
}

// The scan goes on with the test box the routine leaves: a routine that
// pulls the right edge in stops the later box from counting.
TEST_F(Vm4HitTest, HitPlayersScansOnWithTheBoxTheRoutineLeaves)
{
    box(true, 95, 45, 96, 46);
    box(true, 104, 52, 130, 60);
    g_on_hit = [](u32* d6) { *d6 = (*d6 & 0xFFFF0000u) | 100; };
    plant(hit_players, {8, 4, 0, std::uint16_t(k_hit_routine)});
    const Note n = go(hit_players, at_centre(100, 50));
    EXPECT_EQ(g_hits.size(), 1u);
    EXPECT_EQ(n.tag, 2);
}

// Off its phase (the frame toggle differs from +24) each phase operation
// steps over its operands without a scan, D0.b = the toggle; on its phase
// it scans as the plain operation.
TEST_F(Vm4HitTest, PhaseOperationsScanOnlyOnTheEffectsPhaseFrames)
{
    box(true, 90, 40, 110, 60);
    box(false, 90, 40, 110, 60);
    for (const std::uint8_t toggle : {0x00, 0xFF}) {
        for (const std::uint8_t phase : {0x00, 0xFF}) {
            SCOPED_TRACE(testing::Message() << int(toggle) << " " << int(phase));
            const bool on = toggle == phase;
            ram.put8(k_frame_toggle, toggle).put8(self + 24, phase);

            g_hits.clear();
            plant(hit_players_on_phase, {8, 4, 0, std::uint16_t(k_hit_routine)});
            Note n = go(hit_players_on_phase, at_centre(100, 50));
            EXPECT_EQ(g_hits.size(), on ? 1u : 0u);
            EXPECT_EQ(n.tag, on ? 2 : 1);
            EXPECT_EQ(n.cpu.d[0], on ? 0xFFFFFFFFu : 0x0000AA00u | toggle);

            plant(branch_touch_enemy_on_phase, {8, 4});
            n = go(branch_touch_enemy_on_phase, at_centre(100, 50));
            EXPECT_EQ(n.tag, on ? 2 : 1);
            EXPECT_EQ(n.cpu.d[0], on ? 0xFFFFFFFFu : 0x0000AA00u | toggle);
            EXPECT_EQ(n.cpu.d[4], 0x12340000u | (on ? 92 : 100));
        }
    }
}

// Each take hands out the source's value and inverts it: effects taking
// phases in turn from one source get complementary phases; the two
// sources are separate.
TEST_F(Vm4HitTest, HitPhasesTakenInTurnAreComplementary)
{
    const std::uint32_t other = effect(0), third = effect(0);
    Script(S).ops({take_hit_phase_a, op4::ret, take_hit_phase_b, op4::ret}).plant(rom);
    ram.put8(k_phase_a, 0x00).put8(k_phase_b, 0xFF);
    run_op(take_hit_phase_a, S + 2, self);
    run_op(take_hit_phase_a, S + 2, other);
    run_op(take_hit_phase_b, S + 6, third);
    EXPECT_EQ(ram.get8(self + 24), 0x00);
    EXPECT_EQ(ram.get8(other + 24), 0xFF);
    EXPECT_EQ(ram.get8(third + 24), 0xFF);
    EXPECT_EQ(ram.get8(k_phase_a), 0x00);
    EXPECT_EQ(ram.get8(k_phase_b), 0x00);
}

// With the pool empty the operation skips its five operands with N set and
// makes nothing; once a block is free the next run makes the box: linked
// at the enemy list's end, with the id, the energy, no damage, no hit
// routine and no struck flags, placed around the draw position.
TEST_F(Vm4HitTest, BodyBoxWaitsForAFreeBlockThenMakesAndPlacesTheBox)
{
    const std::uint32_t older = box(false, 0, 0, 0, 0);
    Script(S)
        .op(body_box)
        .rel("gone")
        .ops({3, 16, 4, 4, op4::note, 1, op4::ret})
        .label("gone")
        .ops({op4::note, 2, op4::ret})
        .plant(rom);
    drain_pool();
    Cpu in = at_centre(100, 50);
    in.sr = Cpu{}.cc("X-ZVC").sr;
    const Note empty = go(body_box, in);
    EXPECT_EQ(empty.tag, 1);
    EXPECT_EQ(ram.get16(self + 20), 0);
    EXPECT_EQ(empty.cpu.sr & 0x1F, Cpu{}.cc("-N---").sr & 0x1F);
    EXPECT_EQ(enemy_boxes(), (std::vector<std::uint32_t>{older}));

    hc_Hitbox_Unlink(older);
    hc_ObjPool_Free(older);
    for (std::uint32_t k = 16; k < 62; ++k) ram.put8(older + k, 0xA5);
    const Note made = go(body_box, at_centre(100, 50));
    EXPECT_EQ(made.tag, 1);
    const std::uint32_t b = 0xFFFF0000u | ram.get16(self + 20);
    EXPECT_EQ(b, older);
    EXPECT_EQ(enemy_boxes(), (std::vector<std::uint32_t>{b}));
    EXPECT_EQ(ram.get16(b + 16), 3);
    EXPECT_EQ(ram.get16(b + 30), 16);
    EXPECT_EQ(ram.get16(b + 32), 0);
    EXPECT_EQ(ram.get32(b + 48), 0x00082Cu);
    EXPECT_EQ(ram.get8(b + 60), 0);
    EXPECT_EQ(ram.get8(b + 61), 0);
    EXPECT_EQ(ram.get16(b + 26), 0xA5A5);  // other fields keep what the block held
    EXPECT_EQ(ram.get16(b + 18), 96);
    EXPECT_EQ(ram.get16(b + 20), 46);
    EXPECT_EQ(ram.get16(b + 22), 104);
    EXPECT_EQ(ram.get16(b + 24), 54);
    EXPECT_EQ(made.cpu.d[0] & 0xFFFF, 96u);
    EXPECT_EQ(made.cpu.d[1] & 0xFFFF, 46u);
    EXPECT_EQ(made.cpu.d[2] & 0xFFFF, 104u);
    EXPECT_EQ(made.cpu.d[3] & 0xFFFF, 54u);

    // Later runs only move it; the id and energy operands are read past.
    ram.put16(b + 16, 9).put16(b + 30, 5);
    const Note moved = go(body_box, at_centre(0xFFFE, 10));
    EXPECT_EQ(moved.tag, 1);
    EXPECT_EQ(ram.get16(b + 16), 9);
    EXPECT_EQ(ram.get16(b + 30), 5);
    EXPECT_EQ(ram.get16(b + 18), 0xFFFA);
    EXPECT_EQ(ram.get16(b + 22), 0x0002);
    EXPECT_EQ(ram.get16(b + 20), 6);
    EXPECT_EQ(ram.get16(b + 24), 14);
    EXPECT_EQ(enemy_boxes().size(), 1u);
}

// Energy at 0 or below (signed) branches and places the box no more; the
// flags are those of the energy word. An energy operand of 0 makes and
// places the box on the first run and branches on the second.
TEST_F(Vm4HitTest, BodyBoxBranchesOnceItsEnergyIsGone)
{
    Script(S)
        .op(body_box)
        .rel("gone")
        .ops({3, 0, 4, 4, op4::note, 1, op4::ret})  // id 3, energy 0
        .label("gone")
        .ops({op4::note, 2, op4::ret})
        .plant(rom);
    const Note first = go(body_box, at_centre(100, 50));
    EXPECT_EQ(first.tag, 1);
    const std::uint32_t b = 0xFFFF0000u | ram.get16(self + 20);
    ASSERT_NE(b, 0xFFFF0000u);
    EXPECT_EQ(ram.get16(b + 18), 96);
    const Note second = go(body_box, at_centre(200, 50));
    EXPECT_EQ(second.tag, 2);
    EXPECT_EQ(ram.get16(b + 18), 96);  // not placed any more
    EXPECT_EQ(second.cpu.sr & 0x1F, Cpu{}.cc("--Z--").sr & 0x1F);

    struct Case {
        std::uint16_t energy;
        std::uint16_t tag;
        const char* flags;
    };
    const Case cases[] = {
        {std::uint16_t(-5), 2, "-N---"}, {0x8000, 2, "-N---"}, {1, 1, "-----"}, {0x7FFF, 1, "-----"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.energy);
        ram.put16(b + 30, c.energy);
        const Note n = go(body_box, at_centre(100, 50));
        EXPECT_EQ(n.tag, c.tag);
        if (c.tag == 2) {
            EXPECT_EQ(n.cpu.sr & 0x1F, Cpu{}.cc(c.flags).sr & 0x1F);
        }
    }
}

// The kill frees the body box with the effect.
TEST_F(Vm4HitTest, KillFreesTheBodyBox)
{
    Script(S).op(body_box).rel("").ops({3, 16, 4, 4, op4::kill}).plant(rom);
    const std::uint8_t free_before = free_count();
    ram.put32(self + 8, S);
    turn(self, at_centre(100, 50));
    EXPECT_TRUE(enemy_boxes().empty());
    EXPECT_TRUE(list().empty());
    EXPECT_EQ(free_count(), free_before + 1);
}
