// Children of effect objects: the fork and its operations, the spawned
// child and its operands, an empty pool on every path, the child that takes
// over the turn, velocity sharing, and the spawn register operations.
#include <gtest/gtest.h>

#include "tests/game/effects/vm4_fixture.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t S = 0x060000;

// The block the pool hands out next, filled with $A5 past its link word.
std::uint32_t prefill_next_block(Ram& ram)
{
    const std::uint32_t block = 0xFFFF0000u | ram.get16(0xFFFFAD52);
    for (std::uint32_t k = 2; k < 90; ++k) ram.put8(block + k, 0xA5);
    return block;
}

// The bytes of a block: $A5 everywhere but where the fields are given.
struct Image {
    std::vector<std::uint8_t> b = std::vector<std::uint8_t>(90, 0xA5);
    Image& w16(std::uint32_t at, std::uint16_t v)
    {
        b[at] = std::uint8_t(v >> 8);
        b[at + 1] = std::uint8_t(v);
        return *this;
    }
    Image& w32(std::uint32_t at, std::uint32_t v) { return w16(at, std::uint16_t(v >> 16)).w16(at + 2, std::uint16_t(v)); }
    Image& w8(std::uint32_t at, std::uint8_t v)
    {
        b[at] = v;
        return *this;
    }
};

// A parent with an owner word, attributes and velocities.
std::uint32_t plant_parent(Ram& ram, std::uint32_t object)
{
    ram.put16(object + 16, 0x1234).put16(object + 34, 0x5678);
    for (std::uint32_t k = 0; k < 4; ++k) ram.put32(object + 54 + 4 * k, 0x100u * (k + 1));
    ram.put32(object + 62, 0x00018000);
    return object;
}

}  // namespace

// Each fork operation: on success a block with exactly the fork's fields
// (the others keep the $A5 they held) and the parent going on or ending;
// with the pool empty, no block, and the fail target or the end.
TEST_F(Vm4Test, ForkOperationsWriteExactlyTheirFieldsAndBranchOnAnEmptyPool)
{
    struct Case {
        const char* what;
        std::function<void(Script&)> fork;  // labels: "child", "fail"
        bool rest;                          // the child runs the words after the operation
        std::vector<std::uint16_t> goes_on, empty_goes_on;
    };
    const Case cases[] = {
        {"ForkOrBranch", [](Script& s) { s.op(op4::fork_or_branch).rel("child").rel("fail"); }, false, {1}, {8}},
        {"Fork", [](Script& s) { s.op(op4::fork).rel("child"); }, false, {1}, {}},
        {"ForkAbs", [](Script& s) { s.op(op4::fork_abs).abs("child"); }, false, {1}, {}},
        {"ForkAndEnd", [](Script& s) { s.op(op4::fork_and_end).rel("child"); }, false, {}, {}},
        {"ForkAbsAndEnd", [](Script& s) { s.op(op4::fork_abs_and_end).abs("child"); }, false, {}, {}},
        {"ForkRestAndEnd", [](Script& s) { s.op(op4::fork_rest_and_end); }, true, {}, {}},
    };
    for (const Case& c : cases) {
        for (const bool empty : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (empty ? ", pool empty" : ""));
            SetUp();
            Script s(S);
            s.op(op4::set_spawn_regs).lng(0x00010002).lng(0x00030004).lng(0x00050006).lng(0x00070008);
            c.fork(s);
            s.label("after").ops({op4::note, 1, op4::ret});
            s.label("child").ops({op4::note, 9, op4::ret});
            s.label("fail").ops({op4::note, 8, op4::ret});
            s.plant(rom);
            const std::uint32_t parent = plant_parent(ram, effect(S));
            const std::uint32_t block = prefill_next_block(ram);
            if (empty) drain_pool();
            const Cpu in;
            const RunResult r = turn(parent, in);
            EXPECT_EQ(tags(), empty ? c.empty_goes_on : c.goes_on);
            EXPECT_EQ(r.cpu.a[7], in.a[7]);
            EXPECT_EQ(ram.get32(parent + 8), S) << "the parent's resume address is not the fork's to change";
            if (empty) {
                EXPECT_EQ(list(), (std::vector<std::uint32_t>{parent}));
                EXPECT_EQ(r.cpu.a[5], parent);
                continue;
            }
            ASSERT_EQ(list(), (std::vector<std::uint32_t>{parent, block}));
            EXPECT_EQ(r.cpu.a[5], block);
            Image want;
            want.w32(0, 0x0053B4).w16(4, std::uint16_t(parent)).w16(6, std::uint16_t(k_list_tail));
            want.w32(8, c.rest ? s.at("after") : s.at("child")).w16(16, 0x1234).w16(20, 0);
            want.w8(28, 0).w8(29, 0).w16(30, 0).w16(32, 0).w16(34, 0x5678).w16(36, 0);
            want.w32(38, 0x00010002).w32(42, 0x00030004).w32(46, 0x00050006).w32(50, 0x00070008);
            for (std::uint32_t k = 54; k < 86; k += 4) want.w32(k, 0);
            EXPECT_EQ(ram.get(block, 90), want.b);
        }
    }
}

// The object ForkRestAndEnd makes runs the rest of the script from its
// first turn, later in the same pass; the parent keeps its resume address
// and forks again next frame.
TEST_F(Vm4Test, ForkRestAndEndRunsTheRestInTheNewObjectThisFrame)
{
    Script s(S);
    s.ops({op4::note, 0, op4::fork_rest_and_end, op4::note, 1, op4::ret});
    s.plant(rom);
    const std::uint32_t parent = effect(S);
    frame();
    EXPECT_EQ(tags(), (std::vector<std::uint16_t>{0, 1}));
    ASSERT_EQ(list().size(), 2u);
    EXPECT_EQ(notes()[1].cpu.a[6], list()[1]);
    notes().clear();
    frame();
    EXPECT_EQ(tags(), (std::vector<std::uint16_t>{0, 1, 1}));
    EXPECT_EQ(ram.get32(parent + 8), S);
}

// The fork's registers: A5 the new object or the running one; D0 and the
// flags say which; A0 the new object + 86, or the handler address.
TEST_F(Vm4Test, ForkGivesItsResultInD0AndTheFlags)
{
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        SetUp();
        const std::uint32_t parent = effect(S);
        const std::uint32_t block = 0xFFFF0000u | ram.get16(0xFFFFAD52);
        if (empty) drain_pool();
        Cpu in;
        in.cc("X----");
        in.a[1] = 0x11111111;
        in.a[3] = S + 0x40;
        in.a[6] = parent;
        const RunResult r = run(0x0060C4, in);
        Cpu want = in;
        want.d[0] = empty ? 0xFFFFFFFF : 0;
        want.a[0] = empty ? 0x0053B4 : block + 86;
        want.a[1] = empty ? in.a[1] : k_list_tail;
        want.a[5] = empty ? parent : block;
        want.cc(empty ? "-N---" : "--Z--");
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}

// A spawned child from the three operand words: the child exactly at the
// spawn registers with no motion for a motion word of 0, or at the
// registers plus the template's offsets with its velocities and
// accelerations; only the spawn's fields are written.
TEST_F(Vm4Test, SpawnChildWritesItsFieldsFromTheOperandsAndTheTemplate)
{
    constexpr std::uint32_t ops = S + 0x100, child_script = S + 0x180, tmpl = S + 0x200;
    const std::uint32_t t[12] = {0x00010000, 0x00020000, 0x00000300, 0xFFFF0000, 0x00050000, 0x00000600,
                                 0x00000007, 0x00000008, 0x00000009, 0x000A0000, 0x000B0000, 0x800000C0};
    for (const bool with_template : {false, true}) {
        SCOPED_TRACE(with_template);
        SetUp();
        for (std::uint32_t k = 0; k < 12; ++k) rom.put32(tmpl + 4 * k, t[k]);
        rom.put16(ops, 0x0040).put16(ops + 2, std::uint16_t(child_script - (ops + 2)));
        rom.put16(ops + 4, with_template ? std::uint16_t(tmpl - (ops + 4)) : 0);
        const std::uint32_t parent = plant_parent(ram, effect(S));
        const std::uint32_t block = prefill_next_block(ram);
        Cpu in;
        in.d[2] = 0x00100000;
        in.d[3] = 0x00200000;
        in.d[4] = 0x00300000;
        in.d[5] = 0x00400000;
        in.a[4] = ops;
        in.a[6] = parent;
        const RunResult r = run(0x00613A, in);
        EXPECT_EQ(r.cpu.a[4], ops + 6);
        EXPECT_EQ(r.cpu.a[5], block);
        EXPECT_EQ(r.cpu.a[0], block + 86);
        EXPECT_EQ(r.cpu.d[1], with_template ? 0x00400000u | std::uint16_t(tmpl - (ops + 4)) : 0x00400000u);
        EXPECT_EQ(r.cpu.a[3], with_template ? tmpl : child_script);
        Image want;
        want.w32(0, 0x0053B4).w16(4, std::uint16_t(parent)).w16(6, std::uint16_t(k_list_tail));
        want.w32(8, child_script).w16(16, 0x1234).w16(20, 0);
        want.w8(28, 0).w8(29, 0).w16(30, 0).w16(32, 0).w16(34, 0x5678).w16(36, 0);
        if (!with_template) {
            want.w32(38, 0x00100000).w32(42, 0x00200000).w32(46, 0x00300000).w32(50, 0x00400000);
            for (std::uint32_t k = 54; k < 86; k += 4) want.w32(k, 0);
            EXPECT_EQ(r.cpu.d[0], 0u);
            EXPECT_EQ(r.cpu.sr & 0x1F, 0x04);
        } else {
            // X, Y, radius, heading: offset, velocity, acceleration each.
            want.w32(38, 0x00100007).w32(42, 0x002A0000).w32(46, 0x00310000).w32(50, 0x003F0000);
            want.w32(54, 0x00000008).w32(58, 0x000B0000).w32(62, 0x00020000).w32(66, 0x00050000);
            want.w32(70, 0x00000009).w32(74, 0x800000C0).w32(78, 0x00000300).w32(82, 0x00000600);
            EXPECT_EQ(r.cpu.d[0], 0x003F0000u);
            EXPECT_EQ(r.cpu.sr & 0x1F, 0x00);  // the Y acceleration, the last copied
        }
        EXPECT_EQ(ram.get(block, 90), want.b);
    }
}

// With the pool empty a spawn abandons its operation: a fail word of 0
// ends the turn at the spawn (+8 unchanged, A5 = A6, nothing made); any
// other goes on at its target in the same turn, with A5 = A6 and nothing
// added or handed over.
TEST_F(Vm4Test, SpawnsOnAnEmptyPoolTakeTheFailWord)
{
    struct Case {
        std::uint16_t op;
        const char* fail;  // label, or "" for 0
        std::vector<std::uint16_t> notes;
    };
    const Case cases[] = {
        {op4::spawn, "", {}},          {op4::spawn, "skip", {2}},          {op4::spawn, "far", {3}},
        {op4::spawn_add_vel, "", {}},  {op4::spawn_add_vel, "skip", {2}},  {op4::spawn_run_child, "", {}},
        {op4::spawn_run_child, "skip", {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + c.fail);
        SetUp();
        Script s(S);
        s.ops({op4::note, 1, c.op}).rel(c.fail).rel("child").rel("");
        s.label("skip").ops({op4::note, 2, op4::ret});
        s.label("far").ops({op4::note, 3, op4::ret});
        s.label("child").ops({op4::note, 9, op4::ret});
        s.plant(rom);
        const std::uint32_t self = plant_parent(ram, effect(S));
        drain_pool();
        const std::vector<std::uint8_t> before = ram.get(self, 90);
        const Cpu in;
        const RunResult r = turn(self, in);
        std::vector<std::uint16_t> want = {1};
        want.insert(want.end(), c.notes.begin(), c.notes.end());
        EXPECT_EQ(tags(), want);
        for (std::size_t k = 1; k < notes().size(); ++k) {
            EXPECT_EQ(notes()[k].cpu.a[5], self);
            EXPECT_EQ(notes()[k].cpu.a[6], self);
        }
        EXPECT_EQ(r.cpu.a[7], in.a[7]);
        EXPECT_EQ(r.cpu.a[5], self);
        if (c.notes.empty()) {
            EXPECT_EQ(r.cpu.a[4], S + 6) << "A4 stays at the fail word";
        }
        EXPECT_EQ(ram.get(self, 90), before);
        EXPECT_EQ(list(), (std::vector<std::uint32_t>{self}));
    }
}

// The child of SpawnRunChild runs at once as the turn's object (A6 = A5 =
// the child); the object between the spawner and the child gets no turn in
// that frame, and the child no second one. Next frame all three run.
TEST_F(Vm4Test, SpawnRunChildHandsTheTurnToTheChild)
{
    Script s(S);
    s.op(op4::set_resume).rel("later").op(op4::spawn_run_child).rel("").rel("child").rel("").ops({op4::note, 1});
    s.label("later").ops({op4::note, 5, op4::ret});
    s.label("child").ops({op4::note, 3, op4::set_resume_here, op4::note, 4, op4::ret});
    s.label("mid").ops({op4::note, 2, op4::ret});
    s.plant(rom);
    const std::uint32_t spawner = effect(S), mid = effect(s.at("mid"));
    const Cpu in;
    const RunResult r = run(k_run_list, in);
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
    ASSERT_EQ(tags(), (std::vector<std::uint16_t>{3, 4}));
    const std::uint32_t child = notes()[0].cpu.a[6];
    EXPECT_EQ(notes()[0].cpu.a[5], child);
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{spawner, mid, child}));
    notes().clear();
    frame();
    EXPECT_EQ(tags(), (std::vector<std::uint16_t>{5, 2, 4}));
}

// A kill of the child that took over the turn, inside a subroutine, ends
// the turn too: nothing after it runs.
TEST_F(Vm4Test, KillOfTheChildThatTookOverEndsTheTurn)
{
    Script s(S);
    s.op(op4::spawn_run_child).rel("").rel("child").rel("");
    s.label("child").op(op4::gosub).rel("sub").ops({op4::note, 1, op4::ret});
    s.label("sub").ops({op4::kill, op4::note, 2});
    s.label("mid").ops({op4::note, 3, op4::ret});
    s.plant(rom);
    const std::uint32_t spawner = effect(S), mid = effect(s.at("mid"));
    const std::uint8_t before = free_count();
    const Cpu in;
    const RunResult r = run(k_run_list, in);
    EXPECT_EQ(r.cpu.a[7], in.a[7]);
    EXPECT_TRUE(tags().empty());
    EXPECT_EQ(free_count(), before);
    EXPECT_EQ(list(), (std::vector<std::uint32_t>{spawner, mid}));
}

// The spawner's four velocities added to the child's (a template's, or
// 0), by SpawnAddVel or by ChildAddOwnVel after the spawn; without a
// child, ChildAddOwnVel doubles the object's own.
TEST_F(Vm4Test, VelocitiesSharedWithTheChild)
{
    struct Case {
        const char* what;
        std::function<void(Script&)> body;
        bool child;
    };
    const Case cases[] = {
        {"SpawnAddVel", [](Script& s) { s.op(op4::spawn_add_vel).rel("").rel("c").rel("t"); }, true},
        {"Spawn, ChildAddOwnVel", [](Script& s) { s.op(op4::spawn).rel("").rel("c").rel("t").op(op4::child_add_own_vel); }, true},
        {"ChildAddOwnVel alone", [](Script& s) { s.op(op4::child_add_own_vel); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Script s(S);
        c.body(s);
        s.ops({op4::note, 1, op4::ret});
        s.label("c").op(op4::ret);
        // A template of velocities only: X, Y, radius, heading.
        s.label("t").lng(0).lng(0x00010000).lng(0).lng(0).lng(0x40).lng(0).lng(0).lng(0x10).lng(0).lng(0).lng(0x20).lng(0);
        s.plant(rom);
        const std::uint32_t self = plant_parent(ram, effect(S));
        turn(self);
        ASSERT_EQ(notes().size(), 1u);
        const std::uint32_t target = notes()[0].cpu.a[5];
        EXPECT_EQ(target != self, c.child);
        const std::uint32_t want[4] = {c.child ? 0x110u : 0x200u, c.child ? 0x220u : 0x400u,
                                       c.child ? 0x00028000u : 0x00030000u, c.child ? 0x440u : 0x800u};
        for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ram.get32(target + 54 + 4 * k), want[k]) << k;
        if (c.child) {
            EXPECT_EQ(ram.get32(self + 62), 0x00018000u);
        }
    }
}

// The spawn register operations, each run alone with A4 at its operands
// and a Return after them: every register as it should be after it, the
// random draws it took (one a register changed, X before Y).
TEST_F(Vm4Test, SpawnRegisterOperations)
{
    struct Case {
        const char* what;
        std::uint16_t op;
        std::vector<std::uint16_t> operands;
        std::vector<std::uint16_t> draws;
        std::function<void(Cpu&)> change;  // on the registers going in
        int draws_taken;
    };
    const Case cases[] = {
        {"JitterSpawnX by -1/2", op4::jitter_x, {16}, {0x8000}, [](Cpu& c) { c.d[4] -= 0x00080000; }, 1},
        {"JitterSpawnX by just under 1/2", op4::jitter_x, {16}, {0x7FFF}, [](Cpu& c) { c.d[4] += 0x0007FFF0; }, 1},
        {"JitterSpawnX of 0 still draws", op4::jitter_x, {0}, {0x1234}, [](Cpu&) {}, 1},
        {"JitterSpawnXY, X first", op4::jitter_xy, {2, 0xFFFC}, {0x4000, 0xC000},
         [](Cpu& c) {
             c.d[4] += 0x00008000;
             c.d[5] += 0x00010000;
         },
         2},
        {"JitterSpawnHeading", op4::jitter_heading, {256}, {0xC000},
         [](Cpu& c) {
             c.d[0] = 0xFFC00000;
             c.d[3] += 0xFFC00000;
         },
         1},
        {"JitterDrawXY on whole pixels", op4::jitter_draw_xy, {16, 4}, {0x8000, 0x4000},
         [](Cpu& c) {
             c.d[4] += 0x0000FFF8;  // -8 whole, its fraction 0
             c.d[5] += 0x00000001;
             c.d[0] = 0x00000001;
         },
         2},
        {"OffsetSpawnXY keeps the fraction", op4::offset_xy, {0xFFFC, 3}, {},
         [](Cpu& c) {
             c.d[4] -= 0x00040000;
             c.d[5] += 0x00030000;
         },
         0},
        {"OffsetSpawnY", op4::offset_y, {0xFFFF}, {}, [](Cpu& c) { c.d[5] -= 0x00010000; }, 0},
        {"OffsetSpawnHeading to 0", op4::offset_heading, {0xFFFB}, {},
         [](Cpu& c) {
             c.d[3] = 0;
             c.a[0] = op4::ret;
             c.cc("X-Z--");
         },
         0},
        {"OffsetSpawnHeading negative", op4::offset_heading, {0xFFFA}, {},
         [](Cpu& c) {
             c.d[3] = 0xFFFF0000;
             c.a[0] = op4::ret;
             c.cc("XN---");
         },
         0},
        {"SpawnFromSelf", op4::from_self, {}, {},
         [](Cpu& c) {
             c.d[2] = 0x11110000;
             c.d[3] = 0x22220000;
             c.d[4] = 0x33330000;
             c.d[5] = 0x44440000;
         },
         0},
        {"SpawnHeadingFromSelf", op4::heading_from_self, {}, {},
         [](Cpu& c) {
             c.d[2] = 0;
             c.d[3] = 0x22220000;
         },
         0},
        {"SpawnXYFromSelf", op4::xy_from_self, {}, {},
         [](Cpu& c) {
             c.d[4] = 0x33330000;
             c.d[5] = 0x44440000;
         },
         0},
        {"ClearSpawnPolar", op4::clear_polar, {}, {},
         [](Cpu& c) {
             c.d[2] = 0;
             c.d[3] = 0;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Script s(S);
        for (std::uint16_t w : c.operands) s.op(w);
        s.op(op4::ret);
        s.plant(rom);
        const std::uint32_t self = effect(0);
        ram.put32(self + 38, 0x11110000).put32(self + 42, 0x22220000).put32(self + 46, 0x33330000).put32(self + 50, 0x44440000);
        draws().assign(c.draws.begin(), c.draws.end());
        Cpu in;
        in.cc("X-Z-C");
        in.d[0] = 0x0D0D0D0D;
        in.d[2] = 0x00020002;
        in.d[3] = 0x00050000;
        in.d[4] = 0x00641234;
        in.d[5] = 0x00325678;
        in.a[4] = S;
        in.a[6] = self;
        const RunResult r = run(c.op, in);
        Cpu want = in;
        c.change(want);
        want.a[4] = S + 2 * std::uint32_t(c.operands.size()) + 2;
        EXPECT_TRUE(same_cpu(want, r.cpu));
        EXPECT_EQ(draw_count(), c.draws_taken);
    }
}
