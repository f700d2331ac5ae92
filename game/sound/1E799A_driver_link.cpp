// The 68000's side of the Z80 sound driver: the driver upload, song starts
// (the six channel records and the start bytes), the effect mailbox, the
// channel stop and the fade byte. Z80 RAM is reached only with the Z80's
// bus held, and every byte written there is read back until it holds,
// except the song start bytes.
#include "game/sound/sound.h"
#include "qz_routines.h"
#include "runtime/flow.h"
#include "runtime/kestron_platform.h"

namespace {

constexpr u32 k_driver_image = 0x1E6104;
constexpr u32 k_driver_bytes = 6181;
constexpr u32 k_driver_param = 0x003B;  // the driver's start parameter
constexpr u32 k_channel_setup = 0x1E7914;  // the image's last 21 bytes

constexpr u32 k_fade_byte = 0x0E67;
constexpr u32 k_mailbox = 0x17EA;
constexpr u32 k_channels = 0x1480;  // six records of $67 bytes
constexpr u32 k_channel_bytes = 0x67;

// Channel record fields.
constexpr u32 k_ch_active = 0x1F;
constexpr u32 k_ch_setup1 = 0x20;
constexpr u32 k_ch_setup2 = 0x21;
constexpr u32 k_ch_entry1 = 0x29;
constexpr u32 k_ch_setup0 = 0x2A;
constexpr u32 k_ch_count = 0x2B;
constexpr u32 k_ch_bank = 0x2D;
constexpr u32 k_ch_window_high = 0x2E;
constexpr u32 k_ch_window_low = 0x2F;
constexpr u32 k_ch_active2 = 0x3D;

void wait_bus()
{
    while (hw::port_read8(k_z80_busreq) & 1) {
    }
}

void take_bus()
{
    hw::port_write16(k_z80_busreq, 0x0100);
    wait_bus();
}

void give_bus() { hw::port_write16(k_z80_busreq, 0x0000); }

// Bus requested with the Z80 out of reset, then granted.
void take_bus_running()
{
    hw::port_write16(k_z80_busreq, 0x0100);
    hw::port_write16(k_z80_reset, 0x0100);
    wait_bus();
}

// The driver starts again from its first byte; the bus goes back with it.
void reset_pulse()
{
    hw::port_write16(k_z80_reset, 0x0000);
    hw::port_write16(k_z80_busreq, 0x0000);
    hw::port_write16(k_z80_reset, 0x0100);
}

// A byte at a 68000 address of Z80 RAM, written until it reads back.
void write_verified(u32 port, u8 value)
{
    do {
        hw::port_write8(port, value);
    } while (hw::port_read8(port) != value);
}

}  // namespace

// The word at A0 and the driver's fade byte to 0.
QZ_ROUTINE(0x1E799A, Snd_ResetFadeBody, (u32* d0, qz::mem<u16>* a0))
{
    *a0 = 0;
    Snd_WriteFadeByte(0);
    *d0 = 0;
}

QZ_ROUTINE(0x1E79A4, Snd_WriteFadeByte, (u8 d0))
{
    take_bus();
    write_verified(k_z80_ram + k_fade_byte, d0);
    give_bus();
}

// Each slot at A0 to its mailbox slot: a waiting request is copied whole
// and marked sent; a sent one counts its hold down, then frees the slot.
QZ_ROUTINE(0x1E7AF8, Snd_SendSfxBody, (SndSfxSlot* a0))
{
    take_bus();
    for (int k = 0; k < k_snd_sfx_slots; ++k) {
        SndSfxSlot& slot = a0[k];
        const u32 box = k_z80_ram + k_mailbox + 6 * u32(k);
        const u32 data = slot.data;
        if (data != 0) {
            write_verified(box, slot.priority);
            write_verified(box + 1, slot.hold);
            for (u32 i = 0; i < 4; ++i) write_verified(box + 2 + i, u8(data >> (24 - 8 * i)));
            slot.data = 0;
        } else if (slot.hold != 0) {
            slot.hold = u8(slot.hold - 1);
        } else {
            slot.priority = 0;
        }
    }
    give_bus();
}

// Song index D0.w of the module at A0: the six channel records from the
// song's channel list, the bus held throughout; the start bytes and the
// driver's restart follow. The module stays on the stack for them.
QZ_ROUTINE(0x1E7B70, Snd_StartSongBody, (u32* d0, u32* d1, u32* d7, u32* a0, u32* a1, u32* a3))
{
    qz::flow::push_long(*a0);
    *a3 = k_channel_setup;
    take_bus_running();
    const u16 index = u16(*d0);
    // 3 bytes a song index, each the 24-bit address of the song's list.
    const u32 entry = mem_read32(*a0) + u32(s32(s16(index))) + u32(s32(s16(u16(2 * index))));
    const u32 list = u32(mem_read8(entry)) << 16 | u32(mem_read8(entry + 1)) << 8 | mem_read8(entry + 2);
    *d0 = *a0 = list;
    for (u32 k = 0; k < 6; ++k) {
        *a1 = k_z80_ram + k_channels + k_channel_bytes * k;
        Snd_InitSongChannel(d0, d1, a0, *a1, a3);
    }
    *d7 = 0x0000FFFF;
    qz::flow::jump(0x1E7C70);
}

// The channel record at A1 from the channel entry at A0 (= D0): a count
// byte c, one more byte, then 4c bytes of channel data. A channel in use
// takes the next 3-byte setup entry at A3. A0 and D0 move to the next entry.
QZ_ROUTINE(0x1E7BBE, Snd_InitSongChannel, (u32* d0, u32* d1, u32* a0, u32 a1, u32* a3))
{
    const u8 count = mem_read8(*a0);
    *d1 = 4u * count;
    if (count == 0) {
        write_verified(a1 + k_ch_active, 0x00);
        write_verified(a1 + k_ch_active2, 0x00);
    } else {
        // The data through the Z80's bank window: the bank, then the
        // window address with bit 15 set.
        const u32 data = *d0 + 2;
        write_verified(a1 + k_ch_window_low, u8(data));
        write_verified(a1 + k_ch_window_high, u8((data | 0x8000) >> 8));
        write_verified(a1 + k_ch_bank, u8(data >> 15));
        write_verified(a1 + k_ch_count, mem_read8(*d0));
        write_verified(a1 + k_ch_entry1, mem_read8(*d0 + 1));
        write_verified(a1 + k_ch_setup0, mem_read8(*a3));
        write_verified(a1 + k_ch_setup1, mem_read8(*a3 + 1));
        write_verified(a1 + k_ch_setup2, mem_read8(*a3 + 2));
        *a3 += 3;
        write_verified(a1 + k_ch_active2, 0xFF);
        write_verified(a1 + k_ch_active, 0xFF);
    }
    *a0 += 4u * count + 2;
    *d0 = *a0;
}

// The start bytes from the module's start block (the module address on
// the stack), written once each, then the driver's restart.
QZ_ROUTINE(0x1E7C70, Snd_StartSongFinish, (u32* a0, u32* a1))
{
    const u32 module = qz::flow::pop_long();
    const u32 start = mem_read32(module + 4);
    static constexpr struct {
        u16 z80;
        u8 byte;
    } k_start_bytes[] = {{0x0E61, 7}, {0x0E63, 8}, {0x0E62, 9}, {0x0E64, 13}, {0x0E66, 14}, {0x0E65, 15}};
    for (const auto& b : k_start_bytes) hw::port_write8(k_z80_ram + b.z80, mem_read8(start + b.byte));
    *a0 = start + 0x10;
    *a1 = k_z80_ram + 0x0E65;
    reset_pulse();
}

// The driver image into Z80 RAM from address 0, then its start parameter
// D1.b over the image's byte at $003B, and the driver started.
QZ_ROUTINE(0x1E7CAC, Snd_LoadDriverBody, (u8 d1, u32* a5))
{
    take_bus_running();
    for (u32 z = 0; z < k_driver_bytes; ++z) write_verified(k_z80_ram + z, mem_read8(k_driver_image + z));
    write_verified(k_z80_ram + k_driver_param, d1);
    reset_pulse();
    *a5 = k_driver_image + k_driver_bytes;
}

// Every channel record's active flag to 0.
QZ_ROUTINE(0x1E7D52, Snd_StopChannelsBody, (u32* d7))
{
    take_bus();
    for (u32 k = 0; k < 6; ++k) write_verified(k_z80_ram + k_channels + k_channel_bytes * k + k_ch_active, 0x00);
    give_bus();
    *d7 = 0x0000FFFF;
}
