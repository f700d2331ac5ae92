/*
 * Implements the fixture declared in the header. Notes, planted draws and released frame words
 * live in file-level records that SetUp empties, so each test starts with none. The test
 * operations registered at fixed addresses read their operands at A4, advance it, then dispatch
 * the next operation word. Script collects words and fixups, patches relative and absolute label
 * references only when planted, and the Vm4Test helpers build objects with the game's own pool
 * routines and run them through the real list or object handler.
 */
#include "tests/game/effects/vm4_fixture.h"

#include "game/effects/effects.h"
#include "qz_routines.h"
#include "runtime/flow.h"

namespace vt::test {

namespace {

std::vector<Note> g_notes;
std::deque<std::uint16_t> g_draws;
int g_draw_count = 0;
std::vector<std::uint16_t> g_released;

// Every call is counted, even with the queue empty, when the draw is 0; draw_count therefore
// counts calls, not planted values.
std::uint16_t next_draw()
{
    ++g_draw_count;
    if (g_draws.empty()) return 0;
    const std::uint16_t r = g_draws.front();
    g_draws.pop_front();
    return r;
}

}  // namespace

}  // namespace vt::test

using namespace vt::test;

// The random routines as their callers rely on them: one draw a call; the
// draw sign-extended, and n x draw >> 16 unsigned.
QZ_ROUTINE_R_NZ(0x00995A, Rand_Next, (), u32, d0) { return u32(s32(s16(next_draw()))); }
QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0)) { *d0 = (u32(u16(*d0)) * next_draw()) >> 16; }

QZ_ROUTINE(0x000100, T_Note, (u32* a4))
{
    // The free count is read from the same byte that free_count() reads, so a note shows the pool
    // as it stood when the script reached it.
    g_notes.push_back(Note{vm4_word(*a4), cpu_now(), mem_read8(0xFFF4B0)});
    *a4 += 2;
    vm4_dispatch(a4);
}

QZ_ROUTINE(0x000102, T_SetSpawnRegs, (u32* d2, u32* d3, u32* d4, u32* d5, u32* a4))
{
    // D2, D3, D4, D5 are filled in that order, each from the next long, so the operation consumes
    // 16 bytes before dispatching.
    for (u32* r : {d2, d3, d4, d5}) {
        *r = vm4_long(*a4);
        *a4 += 4;
    }
    vm4_dispatch(a4);
}

namespace vt::test {

Script& Script::op(std::uint16_t w)
{
    words_.push_back(w);
    return *this;
}

Script& Script::ops(std::initializer_list<std::uint16_t> ws)
{
    for (std::uint16_t w : ws) op(w);
    return *this;
}

Script& Script::lng(std::uint32_t v) { return op(std::uint16_t(v >> 16)).op(std::uint16_t(v)); }

Script& Script::rel(const std::string& label)
{
    // An empty label records no fixup, so the word stays 0.
    if (!label.empty()) rels_.emplace_back(words_.size(), label);
    return op(0);
}

Script& Script::abs(const std::string& label)
{
    abss_.emplace_back(words_.size(), label);
    return lng(0);
}

Script& Script::label(const std::string& label)
{
    labels_[label] = here();
    return *this;
}

std::uint32_t Script::at(const std::string& label) const
{
    const auto it = labels_.find(label);
    if (it == labels_.end()) {
        ADD_FAILURE() << "no label " << label;
        return 0;
    }
    return it->second;
}

void Script::plant(RomBuilder& rom) const
{
    std::vector<std::uint16_t> w = words_;
    for (const auto& [i, label] : rels_) {
        // The offset is taken from the operand word's own address: with base $060000, a word at
        // index 1 ($060002) and the label at $06000A, it is 8.
        const std::int64_t d = std::int64_t(at(label)) - std::int64_t(base_ + 2 * i);
        if (d < -32768 || d > 32767) ADD_FAILURE() << "no rel16 reaches " << label;
        w[i] = std::uint16_t(d);
    }
    for (const auto& [i, label] : abss_) {
        w[i] = std::uint16_t(at(label) >> 16);
        w[i + 1] = std::uint16_t(at(label));
    }
    const bool in_ram = (base_ & 0xFFFFFF) >= 0xFF0000;
    Ram ram;
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (in_ram)
            ram.put16(base_ + 2 * std::uint32_t(i), w[i]);
        else
            rom.put16(base_ + 2 * std::uint32_t(i), w[i]);
    }
}

void Vm4Test::SetUp()
{
    GameTest::SetUp();
    g_notes.clear();
    g_draws.clear();
    g_draw_count = 0;
    g_released.clear();
    // GameTest's setup runs first, then the pool, the main list and the box lists are set up by
    // the game's routines.
    hc_ObjPool_Init(k_pool_blocks, k_pool_first);
    hc_Obj_InitList();
    hc_Hitbox_InitLists();
}

std::uint32_t Vm4Test::effect(std::uint32_t resume)
{
    u32 d0 = 0, a0 = k_run_object, a1 = 0, a6 = 0;
    hc_Obj_New(&d0, &a0, &a1, &a6);
    // A nonzero D0 means no block was free.
    EXPECT_EQ(d0, 0u) << "the pool is empty";
    // The long at +8 is the address the object's next turn resumes at; the words at +20 and +32
    // start cleared.
    ram.put32(a6 + 8, resume).put16(a6 + 20, 0).put16(a6 + 32, 0);
    return a6;
}

std::uint32_t Vm4Test::linked_box(bool player_list)
{
    u32 d0 = 0, a0 = 0;
    hc_ObjPool_Alloc(&d0, &a0);
    EXPECT_EQ(d0, 0u) << "the pool is empty";
    qz::Flags cc{};
    if (player_list)
        hc_Hitbox_LinkPlayerList(a0, &cc);
    else
        hc_Hitbox_LinkEnemyList(a0, &cc);
    return a0;
}

RunResult Vm4Test::frame() { return run(k_run_list); }

RunResult Vm4Test::turn(std::uint32_t object, Cpu in)
{
    in.a[6] = object;
    return run(k_run_object, in);
}

RunResult Vm4Test::run_op(std::uint16_t code, std::uint32_t a4, std::uint32_t object, Cpu in)
{
    in.a[4] = a4;
    if (in.a[5] == 0) in.a[5] = object;
    in.a[6] = object;
    // The code word is sign-extended, then cut to 24 bits: $5450 runs at $005450, while $8000
    // would run at $FF8000.
    return run(u32(s32(s16(code))) & 0xFFFFFF, in);
}

std::vector<std::uint32_t> Vm4Test::list()
{
    std::vector<std::uint32_t> out;
    std::uint32_t prev = k_list_head;
    // Next links are words at +6 and prev links words at +4, widened with $FFFF in the high word;
    // the walk stops at the tail, or after 141 entries if the links loop.
    for (std::uint32_t r = 0xFFFF0000u | ram.get16(k_list_head + 6); r != k_list_tail;
         r = 0xFFFF0000u | ram.get16(r + 6)) {
        EXPECT_EQ(ram.get16(r + 4), std::uint16_t(prev));
        out.push_back(r);
        prev = r;
        if (out.size() > 140) break;
    }
    return out;
}

void Vm4Test::drain_pool()
{
    // Blocks are allocated until the free count byte reads zero.
    for (u32 d0 = 0, a0 = 0; free_count() != 0;) hc_ObjPool_Alloc(&d0, &a0);
}

std::vector<Note>& Vm4Test::notes() { return g_notes; }

std::vector<std::uint16_t> Vm4Test::tags()
{
    std::vector<std::uint16_t> out;
    for (const Note& n : g_notes) out.push_back(n.tag);
    return out;
}

std::deque<std::uint16_t>& Vm4Test::draws() { return g_draws; }
int& Vm4Test::draw_count() { return g_draw_count; }
std::vector<std::uint16_t>& Vm4Test::released() { return g_released; }
std::vector<std::uint16_t>& released_frames() { return g_released; }

}  // namespace vt::test
