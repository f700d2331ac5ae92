// The airship: the walker of its trigger list over the map window (signed
// edges, the right one widened, keys passed and fired in list order, a
// refusal holding the keys behind it, the end key), the placement of what
// it spawns by map position, the registers it keeps; the conversions
// between map and world positions; the start of the path object's airship
// part and its handle; a hull turret's spin step and a pipe cannon's phase.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_load_x = 0x012DC2, k_set_origin = 0x02F580, k_walk = 0x02F58C, k_to_world = 0x02F5DA,
                        k_park = 0x02F602, k_start_path = 0x02F60E, k_spin = 0x02F9F8, k_pipe_phase = 0x0303EC,
                        k_load_pos = 0x0303F8, k_store_pos = 0x030406, k_vm2_enter = 0x0007FE;
constexpr std::uint32_t k_keys = 0xFFFFF04C, k_cursor = 0xFFFFF368, k_records = 0xFFFFF36C,
                        k_camera_x = 0xFFFFDFC4, k_path_obj = 0xFFFFF586, k_origin = 0xFFFFF588;
constexpr std::uint32_t k_table = 0x050000, k_spawn = 0x050100, k_airship_table = 0x0307C2;
constexpr std::uint32_t k_record_size = 16;

constexpr std::uint32_t obj(int n) { return 0xFFFFB000u + 90u * std::uint32_t(n); }

// The records the spawn stand-in was fired for, by index, and the one it
// refuses.
std::vector<int> g_fired;
int g_refuse = -1;

int record_index(std::uint32_t params) { return int((params - 14 - (k_table + 2)) / k_record_size); }

struct Rec {
    std::int16_t key_x;
    std::int16_t map_x = 0, map_y = 0;
};

class Airship : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_fired.clear();
        g_refuse = -1;
    }
    // The list built from records that fire the spawn stand-in: each record
    // spawns object(index) at its map position.
    void load(const std::vector<Rec>& recs, std::uint32_t table = k_table)
    {
        rom.put16(table, std::uint16_t(recs.size()));
        std::uint32_t p = table + 2;
        for (const Rec& r : recs) {
            rom.put16(p, std::uint16_t(k_record_size)).put16(p + 2, std::uint16_t(r.key_x)).put16(p + 4, 0);
            rom.put16(p + 6, std::uint16_t(r.map_x)).put16(p + 8, std::uint16_t(r.map_y));
            rom.put32(p + 10, k_spawn);
            p += k_record_size;
        }
        Cpu in;
        in.a[0] = table;
        run(k_load_x, in);
    }
    void origin(std::int16_t x, std::int16_t y) { ram.put16(k_origin, std::uint16_t(x)).put16(k_origin + 2, std::uint16_t(y)); }
    std::uint32_t cursor_index() const { return (ram.get32(k_cursor) - k_keys) / 4; }
    std::vector<int> fired()
    {
        std::vector<int> out = g_fired;
        g_fired.clear();
        return out;
    }
};

}  // namespace

// A trigger routine: object(index) at the record's D4/D5 as a spawner puts
// it, Z set; the refused record answers Z clear.
QZ_ROUTINE(0x050100, T_AirshipSpawn, (u16 d4, u16 d5, u32 a1, u32* a6, qz::Flags* cc))
{
    const int index = record_index(a1);
    g_fired.push_back(index);
    cc->z = index != g_refuse;
    if (!cc->z) return;
    *a6 = obj(index);
    mem_write16(*a6 + 62, d4);
    mem_write16(*a6 + 66, d5);
}

// The window runs from origin X + camera X for 380 px plus the right
// widening, edges included, signed; keys come in the list's unsigned order,
// so keys at negative map X are reached after the others.
TEST_F(Airship, TheWalkFiresTheKeysInsideTheMapWindow)
{
    struct Case {
        const char* what;
        std::int16_t origin_x;
        std::uint16_t camera_x;
        int win_right;
        std::vector<std::int16_t> keys;
        std::vector<int> fired;
        std::uint32_t cursor;
        std::uint16_t d6, d7;
    } cases[] = {
        {"left of the edge passed, both edges fire", -340, 0, 0, {-341, -340, 40}, {2, 1}, 3, 0xFEAC, 0x0028},
        {"the right edge widened", -340, 0, 40, {40, 80, 81}, {0, 1}, 2, 0xFEAC, 0x0050},
        {"the camera moves the window", 0, 100, 0, {99, 100, 480, 481}, {1, 2}, 3, 100, 480},
        {"nothing in it", 0, 0, 0, {381}, {}, 0, 0, 380},
        {"negative keys lie left of 0", 0, 0, 0, {-256, 0}, {1}, 2, 0, 380},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        std::vector<Rec> recs;
        for (std::int16_t x : c.keys) recs.push_back({x});
        load(recs);
        origin(c.origin_x, 44);
        ram.put32(k_camera_x, std::uint32_t(c.camera_x) << 16 | 0x8000);
        hooks.win_right = c.win_right;
        Cpu in;
        in.d[6] = 0x66660000;
        in.d[7] = 0x77770000;
        const RunResult r = run(k_walk, in);
        EXPECT_EQ(fired(), c.fired);
        EXPECT_EQ(cursor_index(), c.cursor);
        EXPECT_EQ(r.cpu.d[6], 0x66660000u | c.d6);
        EXPECT_EQ(r.cpu.d[7], 0x77770000u | c.d7);
        // A key once passed or fired is not visited again.
        run(k_walk, in);
        EXPECT_EQ(fired(), std::vector<int>{});
        EXPECT_EQ(cursor_index(), c.cursor);
    }
}

// The end key the list builder writes ($FFFF, 0) reads as -1, inside any
// window that reaches below 0: the walk stops on it and leaves the cursor
// there instead of firing the first record again or reading past the list.
TEST_F(Airship, TheWalkStopsOnTheEndKey)
{
    load({{-200}, {-100}});
    origin(-340, 44);
    run(k_walk);
    EXPECT_EQ(fired(), (std::vector<int>{0, 1}));
    EXPECT_EQ(cursor_index(), 2u);
    EXPECT_EQ(ram.get32(k_keys + 8), 0xFFFF0000u);
    run(k_walk);
    EXPECT_EQ(fired(), std::vector<int>{});
    EXPECT_EQ(cursor_index(), 2u);
}

TEST_F(Airship, AKeyWhoseOffsetHasBit15SetEndsTheWalk)
{
    load({{5}, {6}});
    ram.put32(k_keys + 4, 6u << 16 | 0x8000);
    run(k_walk);
    EXPECT_EQ(fired(), std::vector<int>{0});
    EXPECT_EQ(cursor_index(), 1u);
}

// Keys at one position fire in list order; a refusal stops the walk on its
// key, and the key behind it waits too.
TEST_F(Airship, ARefusalHoldsTheKeysBehindIt)
{
    load({{10}, {10}});
    g_refuse = 0;
    run(k_walk);
    EXPECT_EQ(fired(), std::vector<int>{0});
    EXPECT_EQ(cursor_index(), 0u);
    g_refuse = -1;
    run(k_walk);
    EXPECT_EQ(fired(), (std::vector<int>{0, 1}));
    EXPECT_EQ(cursor_index(), 2u);
}

// Through the origin setter: the path object's position becomes the
// origin, and a record at map (100, 20) gives an object at world
// (40, -24). The walker's A0-A6, A7 and condition codes come back as they
// went in.
TEST_F(Airship, SpawnedObjectsArePlacedByMapPosition)
{
    load({{100, 100, 20}});
    const std::uint32_t path = obj(9), spawned = obj(0);
    ram.put16(path + 62, 60).put16(path + 66, 44);
    ram.put16(spawned + 64, 0x5555).put16(spawned + 68, 0x6666);
    Cpu in;
    in.d[4] = 0xD4D40000;
    in.d[5] = 0xD5D50000;
    for (int k = 0; k < 6; ++k) in.a[k] = 0xA0A0A0A0u + 0x01010101u * std::uint32_t(k);
    in.a[6] = path;
    in.cc("X-Z-C");
    const RunResult r = run(k_set_origin, in);
    EXPECT_EQ(ram.get16(k_origin), 60);
    EXPECT_EQ(ram.get16(k_origin + 2), 44);
    EXPECT_EQ(fired(), std::vector<int>{0});
    EXPECT_EQ(ram.get16(spawned + 78), 100);
    EXPECT_EQ(ram.get16(spawned + 80), 20);
    EXPECT_EQ(ram.get32(spawned + 62), 0x00285555u);
    EXPECT_EQ(ram.get32(spawned + 66), 0xFFE86666u);
    EXPECT_EQ(r.cpu.d[4], 0xD4D40028u);
    EXPECT_EQ(r.cpu.d[5], 0xD5D5FFE8u);
    for (int k = 0; k <= 7; ++k) EXPECT_EQ(r.cpu.a[k], in.a[k]) << "A" << k;
    EXPECT_EQ(r.cpu.sr, in.sr);
}

// Store puts the map position aside and shows the world position; Load
// brings the integer position back, whatever the origin.
TEST_F(Airship, StoreThenLoadRestoresTheIntegerPosition)
{
    struct Case {
        std::int16_t ox, oy;
        std::uint16_t world_x, world_y;
    } cases[] = {{0, 0, 123, 0xFFF9}, {-340, 44, 463, 0xFFCD}, {0x7FFF, -0x8000, 0x807C, 0x7FF9}};
    const std::uint32_t o = obj(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ox);
        origin(c.ox, c.oy);
        ram.put32(o + 62, 0x007B1111).put32(o + 66, 0xFFF92222);  // (123, -7)
        Cpu in;
        in.d[4] = 0x44440000;
        in.d[5] = 0x55550000;
        in.a[6] = o;
        const RunResult r = run(k_store_pos, in);
        EXPECT_EQ(ram.get16(o + 78), 123);
        EXPECT_EQ(ram.get16(o + 80), 0xFFF9);
        EXPECT_EQ(ram.get32(o + 62), std::uint32_t(c.world_x) << 16 | 0x1111);
        EXPECT_EQ(ram.get32(o + 66), std::uint32_t(c.world_y) << 16 | 0x2222);
        EXPECT_EQ(r.cpu.d[4], 0x44440000u | c.world_x);
        EXPECT_EQ(r.cpu.d[5], 0x55550000u | c.world_y);
        run(k_load_pos, in);
        EXPECT_EQ(ram.get32(o + 62), 0x007B1111u);
        EXPECT_EQ(ram.get32(o + 66), 0xFFF92222u);
    }
    // The conversion alone.
    origin(60, 44);
    ram.put16(o + 78, 100).put16(o + 80, 20);
    Cpu in;
    in.a[6] = o;
    in.cc("XNZVC");
    const RunResult r = run(k_to_world, in);
    EXPECT_EQ(ram.get16(o + 62), 40);
    EXPECT_EQ(ram.get16(o + 66), 0xFFE8);
    EXPECT_EQ(r.cpu.sr, in.sr);
}

TEST_F(Airship, StartingThePathPutsObjectAndOriginAtItsStart)
{
    const std::uint32_t path = obj(4), state = obj(6);
    ram.put16(k_path_obj, std::uint16_t(path));
    ram.put16(path + 10, std::uint16_t(state));
    ram.put32(path + 62, 0x12341234).put32(path + 66, 0x56785678);
    ram.put32(state + 42, 0x00ABCDEF);
    load({{7}}, k_airship_table);
    Cpu in;
    in.d[1] = 0xD1D1D1D1;
    in.d[7] = 0x77770000;
    in.cc("XN-V-");
    const RunResult r = run(k_start_path, in);
    EXPECT_EQ(ram.get16(k_origin), 0xFEAC);
    EXPECT_EQ(ram.get16(k_origin + 2), 0x002C);
    EXPECT_EQ(ram.get32(path + 62), 0xFEAC1234u);
    EXPECT_EQ(ram.get32(path + 66), 0x002C5678u);
    EXPECT_EQ(ram.get32(state + 42), 0x0002F644u);
    EXPECT_EQ(ram.get32(k_cursor), k_keys);
    EXPECT_EQ(ram.get32(k_records), k_airship_table + 2);
    EXPECT_EQ(ram.get32(k_keys), 7u << 16);
    Cpu want = in;
    want.d[1] = 0xD1D1002C;
    want.d[6] = k_airship_table + 2;
    want.d[7] = 0x7777FFFF;
    want.a[0] = k_airship_table + 2 + k_record_size;
    want.a[1] = k_keys + 4;
    want.a[4] = state;
    want.a[6] = path;
    EXPECT_TRUE(same_cpu(want, r.cpu));
}

// Both natives go on as script at a fixed address behind their own code.
TEST_F(Airship, ThePathObjectRecordsItsHandleAndGoesOn)
{
    Cpu in;
    in.a[6] = obj(2);
    const RunResult r = run(k_park, in, stop_at(k_vm2_enter));
    EXPECT_EQ(ram.get16(k_path_obj), std::uint16_t(obj(2)));
    EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x02F60Au);
}

TEST_F(Airship, TheSpinStepAimsAnEighthOfATurnAhead)
{
    struct Case {
        std::uint32_t heading;
        std::uint16_t target;
    } cases[] = {{900u << 16, 4}, {1000u << 16 | 0x8000, 104}, {0, 128}, {895u << 16, 1023}, {0xFFFF0000, 127}};
    const std::uint32_t motion = obj(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        ram.put32(motion + 12, c.heading).put16(motion + 10, 0x7777);
        Cpu in;
        in.a[3] = motion;
        const RunResult r = run(k_spin, in, stop_at(k_vm2_enter));
        EXPECT_EQ(ram.get16(motion + 10), c.target);
        EXPECT_EQ(ram.get32(motion + 12), c.heading);
        EXPECT_EQ(ram.get32(r.cpu.a[7]), 0x02FA0Cu);
    }
}

TEST_F(Airship, ThePipePhaseIsBitOneOfTheMapY)
{
    const std::uint16_t ys[] = {0, 1, 2, 3, 4, 5, 6, 7, 0xFFFE, 0xFFFF, 0xFFFC};
    const std::uint16_t phase[] = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0};
    for (std::size_t k = 0; k < std::size(ys); ++k) {
        SCOPED_TRACE(ys[k]);
        ram.put16(obj(1) + 80, ys[k]);
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.a[6] = obj(1);
        in.cc("XN-VC");
        const RunResult r = run(k_pipe_phase, in);
        Cpu want = in;
        want.d[0] = 0xD0D00000u | phase[k];
        EXPECT_TRUE(same_cpu(want, r.cpu));
    }
}
