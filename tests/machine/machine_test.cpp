// Machine record, palette, power-on, state sections and branch snapshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "enhance/enhance.h"
#include "machine/state.h"
#include "qz_routines.h"
#include "runtime/fiber_compat.h"
#include "runtime/flow.h"
#include "enhance/enh_report.h"
#include "sound/sound2.h"
#include "sound/sound2_internal.h"
#include "tests/machine/machine_fixture.h"

using qz::flow::g_regs;
using vt::test::MachineTest;

namespace {
// Set by T_Boot on entry so tests can read what the reset routine started with.
std::uint32_t g_boot_a7, g_boot_sr, g_boot_d;
}

// The reset routine: notes the registers it starts with, then counts frames
// on its own stack and shows the count in D0, ending each frame at the
// frame-end routine.
QZ_ROUTINE(0x000300, T_Boot, ())
{
    // g_boot_d becomes the OR of D0 to D7 and A0 to A6, so it is zero only when all fifteen
    // registers start cleared.
    g_boot_a7 = g_regs.a7;
    g_boot_sr = g_regs.sr;
    g_boot_d = 0;
    for (int i = 0; i < 8; ++i) g_boot_d |= g_regs.d[i];
    for (int i = 0; i < 7; ++i) g_boot_d |= g_regs.a[i];
    // The loop never returns: each pass is a frame, D0 holds its number from 1, and T_FrameEnd is
    // where the fiber yields.
    for (std::uint32_t n = 1;; ++n) {
        g_regs.d[0] = n;
        T_FrameEnd();
    }
}

QZ_ROUTINE(0x009BF0, T_FrameEnd, ())
{
    // irq_wait is the sync point; this routine's address is what nm_last_entry reports afterwards.
    qz::flow::irq_wait();
}

namespace {

// Runs the game fiber to its next sync point.
void run_to_sync() { fiber_switch(s_game_fiber); }

// D0 holds the frame number T_Boot counts.
std::uint32_t d0() { return g_regs.d[0]; }

// The palette has three blocks of 64: pal[i] for the plain colour, then pal[64 + i] and pal[128 +
// i] for the two other intensities. CRAM byte address 2n sets entry n, so address 4 lands in
// pal[2], pal[66] and pal[130].
TEST_F(MachineTest, PaletteFromCramInThreeIntensities)
{
    const std::uint32_t* pal = nm_palette();
    kvdp_store_cram(&g_machine.vdp, 0, 0x0EEE);
    kvdp_store_cram(&g_machine.vdp, 2, 0x0000);
    kvdp_store_cram(&g_machine.vdp, 4, 0x0A42);  // r 1, g 2, b 5
    EXPECT_EQ(pal[0], 0xFFFFFFFFu);
    EXPECT_EQ(pal[64], 0xFF828282u);
    EXPECT_EQ(pal[128], 0xFFFFFFFFu);
    EXPECT_EQ(pal[1], 0xFF000000u);
    EXPECT_EQ(pal[65], 0xFF000000u);
    EXPECT_EQ(pal[129], 0xFF828282u);
    EXPECT_EQ(pal[2], 0xFF3157AEu);
    EXPECT_EQ(pal[66], 0xFF1B3167u);
    EXPECT_EQ(pal[130], 0xFF929DCEu);
    // Beyond the three blocks, pal[192] is opaque black after power-on and the rest stays zero.
    EXPECT_EQ(pal[192], 0xFF000000u);
    EXPECT_EQ(pal[193], 0u);
    EXPECT_EQ(pal[255], 0u);
    // An index past the 64 entries changes nothing.
    colour_cb(nullptr, 64, 0x0EEE);
    EXPECT_EQ(pal[192], 0xFF000000u);
}

// Fields are dirtied first so that each check shows power-on setting its value, not a value left
// over from the fixture.
TEST_F(MachineTest, PowerOnValues)
{
    // Dirty what power-on must set again.
    g_machine.vdp.regs[1] = 0x74;
    g_platform.timer_a_period = 7;
    g_enh.audio = 0;
    g_enh_audio_frame = nullptr;
    s_counters.frames = 9;
    nm_power_on();
    const KVDP& v = g_machine.vdp;
    for (int r = 0; r < 24; ++r) EXPECT_EQ(v.regs[r], 0) << "R" << r;
    EXPECT_EQ(v.addr, 0);
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.cram_hook, &colour_cb);
    EXPECT_EQ(g_machine.self, &g_machine);
    const Platform& p = g_platform;
    EXPECT_EQ(p.th_level[0], 0x40);
    EXPECT_EQ(p.th_level[1], 0x40);
    // Registers 7 and 13 are what the bus reads at $A1000F and $A1001B, the index being (address -
    // $A10001) / 2.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.io_regs[i], i == 7 || i == 10 ? 0xFF : i == 13 ? 0xFB : 0) << "io " << i;
    EXPECT_EQ(p.timer_a_period, 1024);
    EXPECT_EQ(p.timer_b_period, 4096);
    EXPECT_EQ(p.fm_mode, 0x30);
    EXPECT_EQ(p.z80_state, 0);
    const Z80& z = g_machine.z80;
    EXPECT_EQ(z.f, 0x40);
    EXPECT_EQ(z.a, 0);
    EXPECT_EQ(z.sp, 0);
    EXPECT_EQ(z.pc, 0);
    EXPECT_EQ(z.alt_f, 0);
    EXPECT_EQ(z.iff1, 0);
    EXPECT_EQ(z.im, 0);
    EXPECT_EQ(z.irq_data, 0xFF);
    // The Z80 callbacks reach the machine through g_machine.self, which the saved state clears and
    // a load puts back.
    EXPECT_EQ(z.user, &g_machine.self);
    EXPECT_EQ(z.read, &z80_read);
    // The sound module's power-on: counters cleared, the report's audio part
    // and the benchmark's hook installed, machine2 cloned from the new Z80.
    EXPECT_EQ(g_enh.audio, 1);
    EXPECT_EQ(g_enh_audio_frame, &audio_hook);
    EXPECT_EQ(s_counters.frames, 0u);
    EXPECT_EQ(s_m2.music_voices, 1);
    EXPECT_EQ(s_m2.core.read, &z2_read);
    EXPECT_EQ(s_m2.core.irq_data, 0xFF);
    EXPECT_NE(s_game_fiber, nullptr);
    EXPECT_EQ(s_host_fiber, fiber_current());
}

// Pad types 5 and -1 are out of range and become 0, while 1 and 2 are kept.
TEST_F(MachineTest, PadsAndPadTypes)
{
    nm_set_pads(0x0ABC, 0x00FF);
    EXPECT_EQ(g_machine.pads[0], 0x0ABC);
    EXPECT_EQ(g_machine.pads[1], 0x00FF);
    nm_set_pad_types(5, 2);
    EXPECT_EQ(g_machine.pad_types[0], 0);
    EXPECT_EQ(g_machine.pad_types[1], 2);
    nm_set_pad_types(1, -1);
    EXPECT_EQ(g_machine.pad_types[0], 1);
    EXPECT_EQ(g_machine.pad_types[1], 0);
}

TEST_F(MachineTest, FramebufferGeometry)
{
    int stride = 0, width = 0, height = 0;
    g_machine.vdp.regs[12] = 0x81;  // H40
    g_machine.vdp.regs[1] = 0x04;   // mode 5, V28
    // The framebuffer is s_fb, 512 pixels a row whatever the active width; V28 gives 224 rows.
    EXPECT_EQ(nm_framebuffer(&stride, &width, &height), s_fb);
    EXPECT_EQ(stride, 512);
    EXPECT_EQ(width, kvdp_active_width(&g_machine.vdp));
    EXPECT_EQ(height, 224);
}

// The first switch starts the game at the reset routine, with A7 from the ROM's first long, and
// stops at the first frame end. The second switch passes the wait and stops one frame later;
// nm_progress advances by 1 and then by 2.
TEST_F(MachineTest, GameStartsAtResetRoutineAndYieldsAtSyncPoint)
{
    const std::uint64_t progress = nm_progress();
    run_to_sync();
    EXPECT_EQ(g_boot_a7, 0x00FFFE00u);
    EXPECT_EQ(g_boot_sr, 0x2704u);
    EXPECT_EQ(g_boot_d, 0u);
    EXPECT_EQ(d0(), 1u);
    EXPECT_EQ(nm_sync_count(), 1u);
    EXPECT_EQ(nm_last_entry(), 0x009BF0);
    EXPECT_EQ(nm_progress(), progress + 1);
    run_to_sync();  // the V-int wait, then the next frame
    EXPECT_EQ(d0(), 2u);
    EXPECT_EQ(nm_sync_count(), 2u);
    EXPECT_EQ(nm_progress(), progress + 3);
}

TEST_F(MachineTest, StateSectionsInOrder)
{
    nm_state_init();
    // A second init adds no duplicate sections.
    nm_state_init();  // once per process
    const std::vector<std::string> want = {"fiber",   "arena",  "flow",       "machine", "platform",
                                           "sprites", "ws_draw", "widescreen", "sound"};
    EXPECT_EQ(state_section_names(), want);
}

TEST_F(MachineTest, MachineSectionHoldsNoHostPointers)
{
    nm_state_init();
    run_to_sync();
    Snapshot snap;
    state_save(snap);
    ASSERT_EQ(snap.spans.size(), 9u);
    // Spans follow the section order: index 3 is "machine", 4 "platform" and 2 "flow".
    const Snapshot::Span m = snap.spans[3];
    ASSERT_EQ(m.length, sizeof(Machine));
    Machine copy;
    std::memcpy(&copy, snap.bytes.data() + m.offset, sizeof copy);
    // Every function and host pointer in the saved copy is null, so the saved bytes hold no
    // addresses from this run.
    EXPECT_EQ(copy.vdp.cram_hook, nullptr);
    EXPECT_EQ(copy.vdp.cram_hook_user, nullptr);
    EXPECT_EQ(copy.self, nullptr);
    EXPECT_EQ(copy.z80.read, nullptr);
    EXPECT_EQ(copy.z80.write, nullptr);
    EXPECT_EQ(copy.z80.in, nullptr);
    EXPECT_EQ(copy.z80.out, nullptr);
    EXPECT_EQ(copy.z80.user, nullptr);
    // The platform section: the record, the sound frame count and three
    // Z80 timing words.
    EXPECT_EQ(snap.spans[4].length, sizeof(Platform) + 8 + 12);
    EXPECT_EQ(snap.spans[2].length, 112u);
}

// The snapshot is taken after the first frame; then CRAM, the pads and the self pointer are
// spoiled and a second frame runs. The load must bring them back and rebuild the palette from
// CRAM, byte address 6 being entry 3.
TEST_F(MachineTest, StateRestoreRebuildsPaletteAndPointers)
{
    nm_state_init();
    run_to_sync();
    kvdp_store_cram(&g_machine.vdp, 6, 0x0EEE);
    nm_set_pads(0x0011, 0x0022);
    Snapshot snap;
    state_save(snap);

    kvdp_store_cram(&g_machine.vdp, 6, 0x0000);
    nm_set_pads(0, 0);
    g_machine.self = nullptr;
    run_to_sync();
    EXPECT_EQ(d0(), 2u);

    const unsigned invalidations = hf_invalidations();
    state_load(snap);
    EXPECT_EQ(nm_palette()[3], 0xFFFFFFFFu);
    EXPECT_EQ(nm_palette()[3 + 128], 0xFFFFFFFFu);
    EXPECT_EQ(g_machine.pads[0], 0x0011);
    EXPECT_EQ(g_machine.self, &g_machine);
    EXPECT_EQ(g_machine.vdp.cram_hook, &colour_cb);
    // Each load adds exactly one to the invalidation count.
    EXPECT_EQ(hf_invalidations(), invalidations + 1);
    EXPECT_EQ(nm_sync_count(), 1u);
    run_to_sync();
    EXPECT_EQ(d0(), 2u);  // the game went on from the restored point
}

TEST_F(MachineTest, MachineSectionRefusesShortBufferAndWrongLength)
{
    // A null buffer asks for the size; a buffer one byte short gets 0 and is left untouched.
    EXPECT_EQ(machine_section_save(nullptr, 0), sizeof(Machine));
    std::vector<std::uint8_t> room(sizeof(Machine), 0xCC);
    EXPECT_EQ(machine_section_save(room.data(), room.size() - 1), 0u);
    EXPECT_EQ(room, std::vector<std::uint8_t>(sizeof(Machine), 0xCC));
    ASSERT_EQ(machine_section_save(room.data(), room.size()), sizeof(Machine));
    g_machine.pads[0] = 0x0777;
    // Loads accept only the exact length and, when refused, leave the machine as it was.
    EXPECT_FALSE(machine_section_load(room.data(), room.size() - 1));
    EXPECT_FALSE(machine_section_load(room.data(), room.size() + 1));
    EXPECT_EQ(g_machine.pads[0], 0x0777);
    EXPECT_TRUE(machine_section_load(room.data(), room.size()));
    // pads[0] returns to the saved 0, and self and the Z80 write hook are set again even though
    // the saved bytes hold them null.
    EXPECT_EQ(g_machine.pads[0], 0);
    EXPECT_EQ(g_machine.self, &g_machine);
    EXPECT_EQ(g_machine.z80.write, &z80_write);
}

TEST_F(MachineTest, BranchSnapshotRestoresCountersPadsPaletteAndFiber)
{
    run_to_sync();
    kvdp_store_cram(&g_machine.vdp, 0, 0x0EEE);
    nm_set_pads(0x0081, 0x0002);
    g_snd_frame = 40;
    ram.put8(0xFF1234, 0x5A);
    std::uint8_t* blob = nullptr;
    const std::size_t n = nm_snapshot_save(&blob);
    ASSERT_NE(blob, nullptr);
    // The blob opens with four 64-bit words: the fiber part's length, two zeros and the blob's
    // total size.
    std::uint64_t header[4];
    std::memcpy(header, blob, sizeof header);
    EXPECT_GT(header[0], 112u);
    EXPECT_EQ(header[1], 0u);
    EXPECT_EQ(header[2], 0u);
    EXPECT_EQ(header[3], n);
    // The total is the 32-byte header, the fiber part, the machine and platform records with 8
    // more bytes, three fixed-size parts, and the sound part's size as snd_save reports it.
    EXPECT_EQ(n, 32 + header[0] + sizeof(Machine) + sizeof(Platform) + 8 + 9236 + 9396 + 2716 + snd_save(nullptr, 0));

    // Run on and change everything the snapshot holds.
    run_to_sync();
    run_to_sync();
    kvdp_store_cram(&g_machine.vdp, 0, 0x0000);
    nm_set_pads(0, 0);
    g_snd_frame = 41;
    ram.put8(0xFF1234, 0xA5);
    // An audio event queued after the save must be gone once the blob is loaded.
    audio_event_push(10, 4, 0x9F);
    ASSERT_EQ(audio_event_count(), 1u);
    EXPECT_EQ(nm_sync_count(), 3u);
    EXPECT_EQ(d0(), 3u);

    // Load returns 1 on success. Counters, pads, palette, sound frame, work RAM and the game fiber
    // all go back to the save point, so the next frame is frame 2 again.
    EXPECT_EQ(nm_snapshot_load(blob, n), 1);
    EXPECT_EQ(nm_sync_count(), 1u);
    EXPECT_EQ(d0(), 1u);
    EXPECT_EQ(g_machine.pads[0], 0x0081);
    EXPECT_EQ(g_machine.pads[1], 0x0002);
    EXPECT_EQ(nm_palette()[0], 0xFFFFFFFFu);
    EXPECT_EQ(nm_palette()[64], 0xFF828282u);
    EXPECT_EQ(g_snd_frame, 40u);
    EXPECT_EQ(ram.get8(0xFF1234), 0x5A);
    EXPECT_EQ(audio_event_count(), 0u);
    EXPECT_EQ(g_machine.z80.user, &g_machine.self);
    run_to_sync();
    EXPECT_EQ(d0(), 2u);
    EXPECT_EQ(nm_sync_count(), 2u);
    std::free(blob);
}

// The blob does not keep its own RAM bytes: after a second save, loading the first brings back the
// RAM as it was at the second save.
TEST_F(MachineTest, SecondBranchSnapshotReplacesTheRamCopy)
{
    run_to_sync();
    ram.put8(0xFF2000, 1);
    std::uint8_t* first = nullptr;
    const std::size_t n = nm_snapshot_save(&first);
    ram.put8(0xFF2000, 2);
    std::uint8_t* second = nullptr;
    nm_snapshot_save(&second);
    ram.put8(0xFF2000, 3);
    EXPECT_EQ(nm_snapshot_load(first, n), 1);
    EXPECT_EQ(ram.get8(0xFF2000), 2);
    std::free(first);
    std::free(second);
}

TEST_F(MachineTest, BranchSnapshotRefusals)
{
    run_to_sync();
    std::uint8_t* blob = nullptr;
    const std::size_t n = nm_snapshot_save(&blob);
    std::vector<std::uint8_t> big(blob, blob + n);
    big.push_back(0);
    nm_set_pads(0x0033, 0);
    // 31 is shorter than the 32-byte header; n - 1 and n + 1 are not the size stored in the
    // header; a null pointer is refused too.
    EXPECT_EQ(nm_snapshot_load(blob, 31), 0);
    EXPECT_EQ(nm_snapshot_load(blob, n - 1), 0);
    EXPECT_EQ(nm_snapshot_load(big.data(), n + 1), 0);
    EXPECT_EQ(nm_snapshot_load(nullptr, n), 0);
    // A fiber length that runs past the block.
    std::vector<std::uint8_t> wild(blob, blob + n);
    // A fiber length near the top of the 64-bit range, so the fiber part would run past the block.
    const std::uint64_t huge = ~std::uint64_t(0) - 8;
    std::memcpy(wild.data(), &huge, 8);
    EXPECT_EQ(nm_snapshot_load(wild.data(), n), 0);
    // pads[0] still holds the value set after the save, so none of the refused loads restored
    // anything.
    EXPECT_EQ(g_machine.pads[0], 0x0033);  // nothing changed
    // A sound part of the wrong size fails after the other parts are back.
    std::vector<std::uint8_t> longer(blob, blob + n);
    longer.push_back(0);
    const std::uint64_t total = n + 1;
    // The stored total is raised to n + 1 so the size checks pass and only the sound part, one
    // byte too long, is wrong.
    std::memcpy(longer.data() + 24, &total, 8);
    EXPECT_EQ(nm_snapshot_load(longer.data(), n + 1), 0);
    // The other parts were restored first, so pads[0] has its saved value 0 even though the load
    // reports failure.
    EXPECT_EQ(g_machine.pads[0], 0);
    std::free(blob);
}

// machine_fatal exits with status 5 after one line; 600 characters of text are cut to 400.
TEST_F(MachineTest, FatalLine)
{
    using vt::test::k_exit_tail;
    EXPECT_EXIT(machine_fatal("test %d", 7), ::testing::ExitedWithCode(5),
                std::string("^\\[native\\] machine: test 7\n") + k_exit_tail);
    const std::string longer(600, 'x');
    EXPECT_EXIT(machine_fatal("%s", longer.c_str()), ::testing::ExitedWithCode(5),
                std::string("^\\[native\\] machine: x{400}\n") + k_exit_tail);
}

}  // namespace
