/*
 * Helpers and a fixture for running one actor's VM2 turn. vm2_actor carves an actor's four 90-byte
 * blocks out of a pool, and plant_vm2_actor writes the object header and four idle slots. script
 * puts words into RAM or ROM, and turn runs k_vm2_run while recording the CPU each time control
 * passes the yield address.
 */
#include "tests/support/vm2_fixture.h"

#include <utility>

#include "game/actors/actors.h"
#include "runtime/flow.h"
#include "runtime/game_mem.h"

namespace vt::test {

namespace {

constexpr std::uint32_t k_pool = 0xFFFFAD54;
constexpr std::uint32_t k_block_bytes = 90;
constexpr std::uint32_t k_yield = 0x000822;

}  // namespace

Vm2Actor vm2_actor(int n)
{
    // Actor n takes 360 bytes, so actor 1 starts at $FFFFAD54 + 360 = $FFFFAEBC.
    const std::uint32_t first = k_pool + 4 * std::uint32_t(n) * k_block_bytes;
    return {first, first + k_block_bytes, first + 2 * k_block_bytes, first + 3 * k_block_bytes};
}

void plant_vm2_actor(const Vm2Actor& a)
{
    Ram ram;
    ram.put32(a.obj, k_vm2_run)
        .put16(a.obj + 8, std::uint16_t(a.motion))
        .put16(a.obj + 10, std::uint16_t(a.block))
        .put16(a.obj + 12, std::uint16_t(a.sprite));
    // Four longs at block +56 to +68, each pointing at the idle routine that SetUp plants as a
    // lone ret.
    for (std::uint32_t slot = 0; slot < 4; ++slot) ram.put32(a.block + 56 + 4 * slot, k_vm2_idle);
}

std::uint16_t rel(std::uint32_t at, std::uint32_t target)
{
    const std::int64_t d = std::int64_t(target) - std::int64_t(at);
    // The failure is only reported; the truncated offset is still returned. $1000 to $9000 is
    // 32768, one past reach.
    if (d < -32768 || d > 32767) ADD_FAILURE() << "no relative offset reaches from " << std::hex << at << " to " << target;
    return std::uint16_t(d);
}

void vm2_ram_op(std::uint32_t address, std::function<void()> body)
{
    // The stub runs as a routine does (a transfer of its own ends it).
    ram_stub(address, [body = std::move(body)] {
        body();
        // If the body already transferred control, g_left is set and the dispatch through A2 is
        // skipped.
        if (!qz::flow::g_left) vm2_dispatch(&qz::flow::g_regs.a[2]);
    });
}

void vm2_end_turn_killed()
{
    qz::flow::Regs& r = qz::flow::g_regs;
    qz::flow::set_stack_pointer(Vm2YieldSP());
    r.d[0] = 0xFFFFFFFF;
    // Clears Z, V and C and sets N, keeping the upper SR bits.
    r.sr = std::uint16_t((r.sr & ~0x0F) | 0x08);
}

void Vm2Test::SetUp()
{
    GameTest::SetUp();
    plant_vm2_actor(actor);
    rom.put16(k_vm2_idle, op2::ret);
}

std::uint32_t Vm2Test::script(std::uint32_t at, const std::vector<std::uint16_t>& words)
{
    // Only the low 24 bits are compared, so $00FF0000 and $FFFF0000 both count as RAM.
    const bool in_ram = (at & 0xFFFFFF) >= 0xFF0000;
    for (std::uint16_t w : words) {
        if (in_ram)
            ram.put16(at, w);
        else
            rom.put16(at, w);
        at += 2;
    }
    return at;
}

void Vm2Test::resume_at(std::uint32_t address) { ram.put32(actor.block + 42, address); }

Cpu Vm2Test::actor_cpu() const
{
    Cpu c;
    c.a[6] = actor.obj;
    return c;
}

Vm2Turn Vm2Test::turn(const Cpu& in, const Stops& stops)
{
    Vm2Turn t{};
    Stops probed = stops;
    // The caller's stop test still decides; without one, passing the yield address never stops the
    // run.
    probed.when = [&t, then = stops.when](std::uint32_t address) {
        if (address == k_yield) t.yields.push_back(cpu_now());
        return then && then(address);
    };
    t.run = run(k_vm2_run, in, probed);
    t.d0 = t.run.cpu.d[0];
    t.z = (t.run.cpu.sr & 0x04) != 0;
    // Signed, so a net push of one long gives -4.
    t.a7_balance = std::int32_t(t.run.cpu.a[7] - in.a[7]);
    t.resume = ram.get32(actor.block + 42);
    return t;
}

Vm2Turn Vm2Test::run_script(const std::vector<std::uint16_t>& words, const Cpu& in)
{
    // The nested call continues at the end address the inner call returns, so a yield always
    // follows the words.
    script(script(k_script_rom, words), {op2::yield});
    resume_at(k_script_rom);
    return turn(in);
}

}  // namespace vt::test
