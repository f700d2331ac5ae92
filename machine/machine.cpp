/*
 * Runs the emulated machine: it holds the machine record, the platform record and the framebuffer
 * and palette, powers the machine on, and runs the game on its own fiber beside the host's. Each
 * CRAM store reaches colour_cb through the chip's hook, which keeps a 256-entry ARGB table whose
 * index ranges match the renderer's output codes. Saved state is split into named sections
 * registered once by nm_state_init, and the same parts are packed into one block by
 * nm_snapshot_save and unpacked by nm_snapshot_load. Any raw copy into g_machine must be followed
 * by machine_install_pointers and a palette rebuild.
 */
#include "machine/machine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "enhance/enhance.h"
#include "enhance/spr_host.h"
#include "enhance/widescreen.h"
#include "enhance/ws_draw.h"
#include "machine/machine_internal.h"
#include "machine/state.h"
#include "runtime/arena.h"
#include "runtime/fiber_compat.h"
#include "runtime/flow_native.h"
#include "runtime/settings.h"
#include "sound/event_queue.h"
#include "sound/sound2.h"

Machine g_machine;
Platform g_platform;

std::atomic<std::uint64_t> s_progress{0};
int s_play = 0;
int s_render = 1;
Fiber* s_host_fiber = nullptr;
Fiber* s_game_fiber = nullptr;
std::uint32_t s_zstamp = 0;
std::uint32_t s_znow = 0;
std::int32_t s_ei_shadow = 0;
std::uint32_t s_fb[k_fb_height * k_fb_width];
// Entries 0-63 are normal colours, 64-127 shadow, 128-191 highlight (CRAM index plus k_kvdp_shadow
// or k_kvdp_highlight), and entry 192 is the black bar.
std::uint32_t s_cram_argb[256];

namespace {

// 32 MiB, passed as both sizes to fiber_create.
constexpr std::size_t k_game_stack = std::size_t(32) << 20;

constexpr std::uint8_t k_dac[3][8] = {
    {0, 49, 87, 119, 146, 174, 206, 255},     // normal
    {0, 27, 49, 71, 87, 103, 119, 130},       // shadow
    {130, 146, 157, 174, 190, 206, 228, 255}, // highlight
};

// Takes the 3-bit fields at bits 1-3, 5-7 and 9-11 of a CRAM word as red, green and blue levels;
// for example $000E in table 0 gives red 7, so 0xFFFF0000, and in table 1 gives 0xFF820000.
std::uint32_t argb(int table, std::uint16_t value)
{
    const int r = (value >> 1) & 7, g = (value >> 5) & 7, b = (value >> 9) & 7;
    return 0xFF000000u | std::uint32_t(k_dac[table][r]) << 16 | std::uint32_t(k_dac[table][g]) << 8 |
           k_dac[table][b];
}

void game_main(void*) { qz_native_start(0x000300); }

// --- state sections ---

std::size_t fiber_section_save(std::uint8_t* dst, std::size_t room)
{
    // A null dst asks only for the size bound, as every section save here does; a save that does
    // not fit returns 0.
    if (!dst) return fiber_snapshot_bound(s_game_fiber);
    return fiber_snapshot_save(s_game_fiber, dst, room);
}

bool fiber_section_load(const std::uint8_t* src, std::size_t length)
{
    return fiber_snapshot_load(s_game_fiber, src, length) == 0;
}

std::size_t flow_section_save(std::uint8_t* dst, std::size_t room)
{
    const std::size_t n = qz_native_flow_state_bytes();
    if (!dst) return n;
    if (room < n) return 0;
    qz_native_flow_state_save(dst);
    return n;
}

bool flow_section_load(const std::uint8_t* src, std::size_t length)
{
    if (length != qz_native_flow_state_bytes()) return false;
    qz_native_flow_state_load(src);
    return true;
}

// The machine record with every host pointer cleared.
void machine_image(std::uint8_t* dst)
{
    // Clearing the hook, self and Z80 callbacks keeps the image free of host addresses, so two
    // saves of the same state give the same bytes.
    std::memcpy(dst, &g_machine, sizeof g_machine);
    Machine* m = reinterpret_cast<Machine*>(dst);
    m->vdp.cram_hook = nullptr;
    m->vdp.cram_hook_user = nullptr;
    m->self = nullptr;
    z80_set_callbacks(&m->z80, nullptr, nullptr, nullptr, nullptr, nullptr);
}

std::size_t sprites_section_save(std::uint8_t* dst, std::size_t room) { return spr_host_save(dst, room); }

bool sprites_section_load(const std::uint8_t* src, std::size_t length)
{
    // The length must be exactly the size the sprite module reports now, so an image from a module
    // of another size is refused before anything is read.
    return length == spr_host_save(nullptr, 0) && spr_host_load(src);
}

std::size_t ws_draw_section_save(std::uint8_t* dst, std::size_t room) { return ws_draw_save(dst, room); }

bool ws_draw_section_load(const std::uint8_t* src, std::size_t length)
{
    return length == ws_draw_save(nullptr, 0) && ws_draw_load(src);
}

std::size_t widescreen_section_save(std::uint8_t* dst, std::size_t room)
{
    const std::size_t n = ws_saved_size();
    if (!dst) return n;
    if (room < n) return 0;
    ws_saved_get(dst);
    return n;
}

bool widescreen_section_load(const std::uint8_t* src, std::size_t length)
{
    if (length != ws_saved_size()) return false;
    ws_saved_put(src);
    return true;
}

// --- branch snapshot ---

constexpr std::size_t k_branch_header = 32;

void put64(std::uint8_t* p, std::uint64_t v) { std::memcpy(p, &v, 8); }

std::uint64_t get64(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

}  // namespace

void machine_fatal(const char* format, ...)
{
    // Longer messages are cut to 400 characters; the process then ends with status 5.
    char cause[401];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(cause, sizeof cause, format, ap);
    va_end(ap);
    std::fprintf(stderr, "[native] machine: %s\n", cause);
    std::fflush(stderr);
    std::exit(5);
}

// --- palette ---

std::uint8_t kestron_dac_level(int table, int component) { return k_dac[table][component & 7]; }

void colour_cb(void*, int index, std::uint16_t value)
{
    // Only indexes 0-63 are written, so entry 192 is never touched by a CRAM store.
    if (index < 0 || index > 63) return;
    s_cram_argb[index] = argb(0, value);
    s_cram_argb[index + 64] = argb(1, value);
    s_cram_argb[index + 128] = argb(2, value);
}

void palette_rebuild()
{
    // A raw restore fills CRAM without calling the hook, so the derived table is rebuilt from the
    // stored words.
    for (int i = 0; i < 64; ++i) colour_cb(nullptr, i, g_machine.vdp.cram[i]);
}

void machine_install_pointers()
{
    g_machine.vdp.cram_hook = colour_cb;
    g_machine.vdp.cram_hook_user = nullptr;
    g_machine.self = &g_machine;
    // The Z80 callbacks get the address of the self field, which must already point at g_machine
    // when they run.
    z80_set_callbacks(&g_machine.z80, z80_read, z80_write, z80_port_in, z80_port_out,
                      &g_machine.self);
}

// --- the "machine" section ---

std::size_t machine_section_save(std::uint8_t* dst, std::size_t room)
{
    if (!dst) return sizeof(Machine);
    if (room < sizeof(Machine)) return 0;
    machine_image(dst);
    return sizeof(Machine);
}

bool machine_section_load(const std::uint8_t* src, std::size_t length)
{
    // Only an image of exactly sizeof(Machine) is taken; it is copied raw, then the host pointers
    // are set again.
    if (length != sizeof(Machine)) return false;
    std::memcpy(&g_machine, src, sizeof g_machine);
    machine_install_pointers();
    return true;
}

// --- power-on ---

void nm_power_on()
{
    // Everything starts at zero, so the steps below set only the fields that need other values.
    std::memset(&g_machine, 0, sizeof g_machine);

    kvdp_init(&g_machine.vdp);
    kvdp_set_unlimited_sprites(g_opt.unlimited_sprites);
    // These switches are module-level, not in the record, so power-on must set them.
    kvdp_set_ws_authentic_sprite_budget(1);

    spr_host_power_on();
    ws_draw_power_on();

    Z80& z = g_machine.z80;
    z80_init(&z, nullptr, nullptr, nullptr, nullptr, nullptr);
    z80_reset(&z);  // PC 0, interrupts off, mode 0, bus byte $FF, no EI pending

    g_machine.vdp.cram_hook = colour_cb;
    g_machine.vdp.cram_hook_user = nullptr;
    g_machine.self = &g_machine;

    // Set here because colour_cb never writes this entry.
    s_cram_argb[k_kvdp_black_bar] = 0xFF000000u;

    // The callbacks are installed only after self points at g_machine.
    z80_set_callbacks(&z, z80_read, z80_write, z80_port_in, z80_port_out, &g_machine.self);

    nm_ram_init();
    ws_power_on();

    g_machine.vdp.addr = 0;
    std::memset(&g_platform, 0, sizeof g_platform);
    s_zstamp = s_znow = 0;  // the Z80 timing beside the record starts with it
    s_ei_shadow = 0;
    Platform& p = g_platform;
    p.th_level[0] = p.th_level[1] = 0x40;
    g_machine.z80_busack = g_machine.z80_reset = 0;
    std::memset(g_machine.vdp.regs, 0, sizeof g_machine.vdp.regs);
    p.io_regs[7] = 0xFF;
    p.io_regs[10] = 0xFF;
    p.io_regs[13] = 0xFB;
    p.timer_a_period = 1024;
    p.timer_b_period = 4096;
    p.fm_mode = 0x30;
    z.pc = z.sp = z.ix = z.iy = z.memptr = 0;
    z.c = z.b = z.e = z.d = z.l = z.h = z.a = 0;
    z.alt_c = z.alt_b = z.alt_e = z.alt_d = z.alt_l = z.alt_h = z.alt_f = z.alt_a = 0;
    z.i = z.r = 0;
    z.f = 0x40;
    g_machine.vdp.code = 0;

    snd_power_on();

    // Power-on is the only place that makes the fibers; a repeated power-on
    // (tests) starts the existing game fiber afresh in its own memory.
    s_host_fiber = fiber_convert_thread();
    // A host fiber and an existing game fiber mean a repeated power-on, so the game fiber is reset
    // instead of making a second one.
    if (s_host_fiber && s_game_fiber) {
        if (fiber_reset(s_game_fiber, game_main, nullptr) != 0) machine_fatal("cannot make the game's fiber");
    } else if (s_host_fiber) {
        s_game_fiber = fiber_create(k_game_stack, k_game_stack, game_main, nullptr);
    }
    // Failing to convert the thread or to create the game fiber ends the process.
    if (!s_host_fiber || !s_game_fiber) machine_fatal("cannot make the game's fiber");
}

// --- accessors ---

const std::uint32_t* nm_palette() { return s_cram_argb; }

std::uint32_t* nm_framebuffer(int* stride, int* width, int* height)
{
    if (stride) *stride = k_fb_width;
    // Width and height follow the chip's current mode, while the stride is always the buffer's
    // fixed row width.
    if (width) *width = kvdp_active_width(&g_machine.vdp);
    if (height) *height = kvdp_output_height(&g_machine.vdp);
    return s_fb;
}

// Relaxed order: the counter is read as a progress value and orders no other memory.
std::uint64_t nm_progress() { return s_progress.load(std::memory_order_relaxed); }
std::uint64_t nm_sync_count() { return counter_get(g_platform.sync_count); }
std::uint64_t nm_frame_no() { return g_platform.frame_no; }
std::int32_t nm_last_entry() { return g_platform.last_entry; }
void nm_set_render(int on) { s_render = on; }
void nm_set_play(int on) { s_play = on; }

void nm_set_pads(std::uint16_t p1, std::uint16_t p2)
{
    g_machine.pads[0] = p1;
    g_machine.pads[1] = p2;
}

void nm_set_pad_types(int t1, int t2)
{
    // Only pad types 1 and 2 are kept; anything else becomes 0.
    g_machine.pad_types[0] = std::uint8_t(t1 == 1 || t1 == 2 ? t1 : 0);
    g_machine.pad_types[1] = std::uint8_t(t2 == 1 || t2 == 2 ? t2 : 0);
}

// --- state sections ---

void machine_after_load()
{
    palette_rebuild();
    hf_invalidate();
}

void nm_state_init()
{
    static bool s_done = false;
    // The sections are registered once however often this is called.
    if (s_done) return;
    s_done = true;
    state_section_custom("fiber", fiber_section_save, fiber_section_load);
    nm_ram_state_init();
    state_section_custom("flow", flow_section_save, flow_section_load);
    state_section_custom("machine", machine_section_save, machine_section_load);
    // These five ranges go under the one name "platform", in this order.
    state_section_range("platform", &g_platform, sizeof g_platform);
    state_section_range("platform", &g_snd_frame, sizeof g_snd_frame);
    state_section_range("platform", &s_ei_shadow, sizeof s_ei_shadow);
    state_section_range("platform", &s_znow, sizeof s_znow);
    state_section_range("platform", &s_zstamp, sizeof s_zstamp);
    state_section_custom("sprites", sprites_section_save, sprites_section_load);
    state_section_custom("ws_draw", ws_draw_section_save, ws_draw_section_load);
    state_section_custom("widescreen", widescreen_section_save, widescreen_section_load);
    state_section_custom("sound", snd_state_save, snd_state_load);
    // Runs after a state load to rebuild the palette and call hf_invalidate.
    state_after_load(machine_after_load);
}

// --- branch snapshot ---

std::size_t nm_snapshot_save(std::uint8_t** out)
{
    // The block holds a 32-byte header followed by the fiber, machine, platform, sound frame,
    // sprite, ws_draw, widescreen and sound images in that order; the header holds the fiber
    // length at 0, zeros at 8 and 16, and the block length at 24.
    const std::size_t fiber_n = fiber_snapshot_bound(s_game_fiber);
    const std::size_t spr_n = spr_host_save(nullptr, 0);
    const std::size_t wsd_n = ws_draw_save(nullptr, 0);
    const std::size_t ws_n = ws_saved_size();
    const std::size_t snd_n = snd_save(nullptr, 0);
    const std::size_t total = k_branch_header + fiber_n + sizeof(Machine) + sizeof(Platform) +
                              sizeof g_snd_frame + spr_n + wsd_n + ws_n + snd_n;
    // The caller owns the block and frees it with free.
    std::uint8_t* block = static_cast<std::uint8_t*>(std::calloc(1, total));
    if (!block) machine_fatal("branch snapshot: out of memory (%zu bytes)", total);

    std::uint8_t* p = block + k_branch_header;
    const std::size_t f = fiber_n ? fiber_snapshot_save(s_game_fiber, p, fiber_n) : 0;
    // A fiber bound of 0 also takes this path, since f then stays 0.
    if (f == 0) {
        std::free(block);
        machine_fatal("branch snapshot: the game's fiber cannot be saved");
    }
    p += f;
    nm_ram_save(block, 0);
    qz_native_flow_save(block);
    machine_image(p);
    p += sizeof(Machine);
    std::memcpy(p, &g_platform, sizeof g_platform);
    p += sizeof g_platform;
    std::memcpy(p, &g_snd_frame, sizeof g_snd_frame);
    p += sizeof g_snd_frame;
    p += spr_host_save(p, spr_n);
    p += ws_draw_save(p, wsd_n);
    ws_saved_get(p);
    p += ws_n;
    p += snd_save(p, snd_n);

    // The length counts what was written, which can be less than the calloc size when a part
    // writes less than its bound.
    const std::size_t length = std::size_t(p - block);
    put64(block, f);
    put64(block + 8, 0);
    put64(block + 16, 0);
    put64(block + 24, length);
    *out = block;
    return length;
}

int nm_snapshot_load(const std::uint8_t* blob, std::size_t length)
{
    // The header's length field must match the length given, or nothing is loaded.
    if (!blob || length < k_branch_header || get64(blob + 24) != length) return 0;
    const std::uint64_t f = get64(blob);
    const std::size_t spr_n = spr_host_save(nullptr, 0);
    const std::size_t wsd_n = ws_draw_save(nullptr, 0);
    const std::size_t ws_n = ws_saved_size();
    const std::size_t fixed = sizeof(Machine) + sizeof(Platform) + sizeof g_snd_frame + spr_n + wsd_n + ws_n;
    // The parts before the sound image must lie inside the block.
    if (f > length - k_branch_header || fixed > length - k_branch_header - f) return 0;

    const std::uint8_t* p = blob + k_branch_header;
    if (fiber_snapshot_load(s_game_fiber, p, std::size_t(f)) != 0) return 0;
    p += f;
    if (!nm_ram_load(p)) return 0;
    qz_native_flow_load(p);
    std::memcpy(&g_machine, p, sizeof g_machine);
    // Needed straight after the raw copy, which brought back the cleared host pointers.
    machine_install_pointers();
    p += sizeof(Machine);
    std::memcpy(&g_platform, p, sizeof g_platform);
    p += sizeof g_platform;
    std::memcpy(&g_snd_frame, p, sizeof g_snd_frame);
    p += sizeof g_snd_frame;
    spr_host_load(p);
    p += spr_n;
    ws_draw_load(p);
    p += wsd_n;
    ws_saved_put(p);
    p += ws_n;
    // The sound image takes whatever is left of the block after the fixed parts.
    if (!snd_load(p, length - std::size_t(p - blob))) return 0;

    // The same rebuild as after a section load, and the audio event queue is cleared as well.
    palette_rebuild();
    hf_invalidate();
    audio_event_queue_reset();
    return 1;
}
