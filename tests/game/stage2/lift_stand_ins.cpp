// Stand-ins for the neighbours the lift section calls: each notes its entry
// registers; the random draws give planted words, the V-int object is the
// one the test names, and the spawn and script entries return at once.
#include "qz_routines.h"
#include "runtime/flow.h"

// Most stand-ins only note their entry: their registers go unused.
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "tests/game/stage2/lift_kit.h"

namespace lift_kit {

namespace {
std::vector<Entry> g_entries;
std::deque<std::uint16_t> g_below, g_signed;

std::uint16_t next(std::deque<std::uint16_t>& q)
{
    // An empty queue yields 0, so a test that plants fewer words than the code draws gets zeros
    // instead of a failure.
    if (q.empty()) return 0;
    const std::uint16_t v = q.front();
    q.pop_front();
    return v;
}
}  // namespace

void note(std::uint32_t address)
{
    // Besides the address and the registers at entry, the current length of the port trace is
    // kept, so a test can tell which port writes came before this call.
    g_entries.push_back({address, vt::test::cpu_now(), vt::test::port_trace().size()});
}
std::vector<Entry>& entries() { return g_entries; }
// Only the first entry with that address is found; for a repeated call such as VIntObj_New, later
// calls must be read by index from entries(), as the section test does with entries()[10].
const Entry& entry_of(std::uint32_t address)
{
    for (const Entry& e : g_entries)
        if (e.address == address) return e;
    // On a miss the test is marked failed but a static default Entry is still returned, so the
    // caller can go on reading fields without a crash.
    ADD_FAILURE() << "no entry of $" << std::hex << address;
    static const Entry none{};
    return none;
}
std::deque<std::uint16_t>& rand_below() { return g_below; }
std::deque<std::uint16_t>& rand_signed() { return g_signed; }

void reset()
{
    g_entries.clear();
    g_below.clear();
    g_signed.clear();
    // Each test starts with a V-int object available at $FFB100; setting this to 0 takes the
    // no-object path in VIntObj_New.
    g_vint_obj = 0x00FFB100;
}

void plant_groups(vt::test::RomBuilder& rom, const std::vector<std::pair<int, std::int16_t>>& groups)
{
    // The table is a count-minus-one word followed by four bytes per group, columns minus one and
    // then the divisor; {{20, 256}} writes 0, 19 and 256.
    rom.put16(k_column_groups, std::uint16_t(groups.size() - 1));
    std::uint32_t p = k_column_groups + 2;
    for (const auto& [columns, divisor] : groups) {
        rom.put16(p, std::uint16_t(columns - 1));
        rom.put16(p + 2, std::uint16_t(divisor));
        p += 4;
    }
}

}  // namespace lift_kit

using lift_kit::note;


QZ_ROUTINE(0x00A1BE, Sound_PlayMusic, (u32* d0, u32* d1, u32* d7)) { note(0x00A1BE); }
// The scene set-up clears the flat floor's height (with the rest of the
// section's RAM) and leaves the players hurt, as a section entered after a
// fight.
QZ_ROUTINE(0x0099D4, Scene_InitStage,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a2,
            u32* a3, u32* a4, u32* a6))
{
    note(0x0099D4);
    // The section runner rewrites these cells after set-up; the section test reads back 196 and
    // 256, not the values written here.
    mem_write16(0xFFEA22, 0);
    mem_write16(0xFFF654, 100);
    mem_write16(0xFFF694, 40);
}
QZ_ROUTINE(0x00ABCA, Pal_LoadLine0, (u32* a0, u32* a1, qz::Flags* cc)) { note(0x00ABCA); }
QZ_ROUTINE(0x00AC1E, Pal_LoadLine3, (u32* a0, u32* a1, qz::Flags* cc)) { note(0x00AC1E); }
QZ_ROUTINE(0x0070A4, VM6_Run,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6, qz::Flags* cc))
{
    note(0x0070A4);
}
QZ_ROUTINE(0x0128F0, Layer_MoveY, (u16* d0, u16* d1, u16* d2, u32 a6)) { note(0x0128F0); }
QZ_ROUTINE(0x01289C, Layer_MoveX, (u16 d0, u32 a6)) { note(0x01289C); }
QZ_ROUTINE(0x012942, Layer_DrawScreen, (u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* a3, u32* a4, u32 a6))
{
    note(0x012942);
}
// A6 = the new object and D0 = 0, or D0 = -1 with A6 kept.
QZ_ROUTINE_NZ(0x008B7E, VIntObj_New, (u32* d0, u32 a0, u32* a1, u32* a6))
{
    note(0x008B7E);
    if (lift_kit::g_vint_obj == 0) {
        *d0 = 0xFFFFFFFF;
        return;
    }
    // The handler address from A0 goes in the object's first long; with the default $FFB100 this
    // is the $B100 the section test reads from the V-int object cell.
    mem_write32(lift_kit::g_vint_obj, a0);
    *a6 = lift_kit::g_vint_obj;
    *d0 = 0;
}
QZ_ROUTINE(0x012E5C, Trigger_LoadY, (u32* d6, u32 a0)) { note(0x012E5C); }
QZ_ROUTINE(0x0093AE, Camera_LockHere, ()) { note(0x0093AE); }
QZ_ROUTINE(0x009B86, Frame_BeginStage,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x009B86);
}
QZ_ROUTINE(0x015730, Debug_FreeCamStep,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x015730);
}
QZ_ROUTINE(0x012E9C, Trigger_RunY,
           (u32* d0, u32* d1, u32* d2, u32 d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1, u32* a2,
            u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x012E9C);
}
QZ_ROUTINE(0x0087B6, Obj_RunList,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x0087B6);
}
QZ_ROUTINE(0x00943E, Camera_TrackPlayersX, (u32* d0, u32* d1, u32* d2)) { note(0x00943E); }
QZ_ROUTINE(0x009BF0, Frame_End,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0, u32* a1,
            u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x009BF0);
}
QZ_ROUTINE(0x0095A2, Shake_Start, ()) { note(0x0095A2); }
QZ_ROUTINE(0x0095EC, Shake_StartBig, ()) { note(0x0095EC); }
QZ_ROUTINE(0x00961E, Shake_Rumble, (u32* d1, u32* d2)) { note(0x00961E); }
QZ_ROUTINE(0x012A28, Layer_ScrollStep, ()) { note(0x012A28); }
QZ_ROUTINE(0x00998E, Rand_Below, (u32* d0))
{
    note(0x00998E);
    *d0 = (*d0 & 0xFFFF0000u) | lift_kit::next(lift_kit::rand_below());
}
QZ_ROUTINE(0x009982, Rand_Signed, (u32* d0))
{
    note(0x009982);
    *d0 = (*d0 & 0xFFFF0000u) | lift_kit::next(lift_kit::rand_signed());
}
QZ_ROUTINE(0x00923C, Fx_RunScriptNoParent, (u32* a6)) { note(0x00923C); }
QZ_ROUTINE(0x00AFFC, Scroll_DMALines, (u32 a0, u32 a2)) { note(0x00AFFC); }
QZ_ROUTINE(0x00B08A, Scroll_DMAColumns, (u32 a0, u32 a2)) { note(0x00B08A); }
QZ_ROUTINE(0x008DB6, Obj_SpawnEnemy,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32 a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    note(0x008DB6);
}
// The script pointer is the address the native went on at.
QZ_ROUTINE(0x0007FE, VM2_Enter, (u32* a2, u32* a0))
{
    *a2 = qz::flow::return_address();
    // With the return dropped the native does not resume; execution goes on at the script pointer
    // just taken.
    qz::flow::drop_return();
    note(0x0007FE);
    // The recorded A2 is overwritten with the script pointer, so entry_of(0x0007FE) shows the
    // address the lamp test compares.
    lift_kit::entries().back().cpu.a[2] = *a2;
}
QZ_ROUTINE(0x01056A, Player_SetBits300All, (u32* a0)) { note(0x01056A); }
QZ_ROUTINE(0x010598, Player_ClearBits300All, (u32* a0)) { note(0x010598); }
QZ_ROUTINE(0x025BE2, Boss_Stage2_Spawn, (u32* a2)) { note(0x025BE2); }
