// The frame schedule: the host's frame run (the Z80 frame, the YM2612 timers,
// the sound frame, then the game until its next sync point), the game's V-int
// wait (V-interrupt, the picture line by line, H-interrupts from the line
// counter) and the sync point at the dispatch of the frame-end routine.
#include <cstdio>
#include <cstdlib>

#include "enhance/enh_report.h"
#include "enhance/enhance.h"
#include "enhance/hf_display.h"
#include "enhance/widescreen.h"
#include "machine/machine_internal.h"
#include "runtime/fiber_compat.h"
#include "runtime/flow_native.h"
#include "runtime/settings.h"
#include "sound/sound2.h"

namespace {

// The defaults of a model run without a program around it.
void no_sync(std::uint64_t, std::uint64_t) {}
void flush_stderr() { std::fflush(stderr); }
void stuck_line(const char* message) { std::fprintf(stderr, "[stepped] %s: stuck\n", message); }
std::uint32_t no_vpads() { return 0; }
std::uint16_t no_pad(std::uint32_t, int) { return 0; }
bool no_script() { return false; }
std::uint32_t nothing_ahead() { return 0; }
std::uint16_t no_pad_ahead(std::uint64_t, int) { return 0; }

// Listed in NmHost's member order; nm_set_host falls back on it one member at a time.
constexpr NmHost k_default_host = {no_sync, flush_stderr, stuck_line, no_vpads, no_pad, no_script, nothing_ahead,
                                   no_pad_ahead};

// The dispatch of this routine, outside interrupt handlers, is the sync point.
constexpr std::uint32_t k_frame_end = 0x009BF0;
// With no script loaded, scripted_pads reports the run stuck once a sync interval's V-int index
// reaches this.
constexpr std::uint32_t k_unscripted_vint_limit = 216000;

// One line of output codes, reused for every line.
std::uint8_t idxbuf[k_kvdp_max_width];

// VQ_PLANT_HANG: -1 until read, 0 off, else the sync point that hangs.
long long s_plant_hang = -1;

// Read once and cached. strtoull with base 0 takes decimal, 0x hex or leading-0 octal, and an
// unset or empty variable gives 0, which turns the hang off.
long long plant_hang()
{
    if (s_plant_hang < 0) {
        const char* v = std::getenv("VQ_PLANT_HANG");
        s_plant_hang = (v && *v) ? static_cast<long long>(std::strtoull(v, nullptr, 0)) : 0;
    }
    return s_plant_hang;
}

int interrupt_mask() { return (qz_native_sr() >> 8) & 7; }

void hint_check()
{
    Platform& p = g_platform;
    const std::uint8_t* r = g_machine.vdp.regs;
    // Fires only when an H-interrupt is pending, enabled by register 0 bit 4, and unmasked (mask
    // below 4).
    if (!p.hint_pending || !(r[0] & 0x10) || interrupt_mask() >= 4) return;
    // A raised, enabled V-interrupt flag is cleared instead of the H-interrupt flag, which then
    // stays pending for the next check. vint_depth lets nm_entry ignore frame-end dispatches made
    // inside the handler.
    if (p.vint_pending && (r[1] & 0x20))
        p.vint_pending = 0;
    else
        p.hint_pending = 0;
    p.vint_depth += 1;
    qz_native_interrupt(4, 0);
    p.vint_depth -= 1;
}

void hcounter_step(int& counter)
{
    // Reloads from register 10 on reaching 0 and flags an H-interrupt. With register 10 at 3 the
    // counter runs 3, 2, 1, 0 and flags on the fourth step, so every fourth line; a new value
    // takes effect at the next reload.
    if (counter == 0) {
        g_platform.hint_pending = 0x10;
        counter = g_machine.vdp.regs[10];
    } else {
        --counter;
    }
}

void render_line(int y)
{
    KVDP* v = &g_machine.vdp;
    const int d = kvdp_interlace_double(v);
    for (int i = 0; i <= d; ++i) {
        const int r = (y << d) + i;
        const int w = kvdp_render_scanline(v, r, idxbuf);
        if (r > 479 || w < 1) continue;
        const int n = w < k_kvdp_max_width ? w : k_kvdp_max_width;
        std::uint32_t* row = s_fb + std::size_t(r) * k_fb_width;
        for (int x = 0; x < n; ++x) row[x] = s_cram_argb[idxbuf[x]];
    }
}

// The pads of a second or later V-int wait in a run without the host: from
// the script's queued V-int entries, then from what it holds ahead.
void scripted_pads()
{
    Platform& p = g_platform;
    // Called only from a second or later wait, so e starts at 0. With 2 queued entries and 5
    // frames ahead, e 0-1 come from vpad, e 2-6 from peek(0)-peek(4), and e 7 is stuck.
    const std::uint32_t e = std::uint32_t(p.vint_waits - 1);
    const std::uint32_t n = g_nm_host.vpad_count();
    if (e < n) {
        g_machine.pads[0] = g_nm_host.vpad(e, 0);
        g_machine.pads[1] = g_nm_host.vpad(e, 1);
        return;
    }
    const std::uint64_t limit =
        g_nm_host.script_active() ? std::uint64_t(n) + g_nm_host.peek_frames() : std::uint64_t(k_unscripted_vint_limit);
    if (e >= limit) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "sync interval after sync %llu took V-int %u, past the %llu reference frames its "
                      "input has (%u of them VPAD)",
                      static_cast<unsigned long long>(counter_get(p.sync_count)), unsigned(p.vint_waits),
                      static_cast<unsigned long long>(limit), unsigned(n));
        host_stuck(text);
    }
    g_machine.pads[0] = g_nm_host.peek(e - n, 0);
    g_machine.pads[1] = g_nm_host.peek(e - n, 1);
}

}  // namespace

// Starts on the defaults, so no member is ever null.
NmHost g_nm_host = k_default_host;

void nm_set_host(const NmHost& host)
{
    g_nm_host.on_sync = host.on_sync ? host.on_sync : k_default_host.on_sync;
    g_nm_host.flush_logs = host.flush_logs ? host.flush_logs : k_default_host.flush_logs;
    g_nm_host.stuck = host.stuck ? host.stuck : k_default_host.stuck;
    g_nm_host.vpad_count = host.vpad_count ? host.vpad_count : k_default_host.vpad_count;
    g_nm_host.vpad = host.vpad ? host.vpad : k_default_host.vpad;
    g_nm_host.script_active = host.script_active ? host.script_active : k_default_host.script_active;
    g_nm_host.peek_frames = host.peek_frames ? host.peek_frames : k_default_host.peek_frames;
    g_nm_host.peek = host.peek ? host.peek : k_default_host.peek;
}

void host_stuck(const char* message)
{
    g_nm_host.stuck(message);
    g_nm_host.flush_logs();
    std::_Exit(3);
}

void sound_frame()
{
    Platform& p = g_platform;
    snd_frame_begin();
    p.z80_time_base = 0;
    // The Z80 runs only with reset released and no bus request: for the first line with its
    // interrupt line raised, then on to the frame's end if it is still running.
    if (p.z80_state == 1) {
        g_machine.z80.irq_pending = 1;
        z80_step(p.z80_clock + k_line_clocks);
        g_machine.z80.irq_pending = 0;
        if (p.z80_state == 1 && p.z80_clock <= k_frame_clocks - 1) z80_step(k_frame_clocks);
    }
    // A stopped Z80 is moved to the frame's end. The subtraction carries any overshoot, so a Z80
    // that stopped at 896,055 starts the next frame at 15.
    if (p.z80_clock <= k_frame_clocks - 1) p.z80_clock = k_frame_clocks;
    fm_frame_end();
    p.z80_clock -= k_frame_clocks;
    p.z80_time_base = k_frame_clocks;
    snd_frame_end();
}

void nm_run_frame()
{
    counter_add(g_platform.frame_no, 1);
    pads_frame_step();
    sound_frame();
    // The game runs until it yields back, at a sync point or, in play mode, at a later V-int wait.
    fiber_switch(s_game_fiber);
    g_snd_frame += 1;
}

void nm_wait_vint()
{
    Platform& p = g_platform;
    s_progress.fetch_add(1, std::memory_order_relaxed);
    // The first wait of a sync interval runs straight on; each later one counts as a frame of its
    // own, yielding to the host in play mode or taking scripted pads otherwise.
    if (p.vint_waits != 0) {
        if (s_play)
            fiber_switch(s_host_fiber);
        else
            scripted_pads();
    }
    p.vint_waits += 1;

    KVDP* v = &g_machine.vdp;
    // With the V-interrupt disabled (register 1 bit 5) or masked, this wait gives no interrupt, no
    // picture lines and no H-interrupts.
    if (!(v->regs[1] & 0x20) || interrupt_mask() >= 6) return;

    // V-interrupt, acknowledged at once.
    p.vint_pending = 0x20;
    p.vint_pending = 0;
    p.vint_depth += 1;
    qz_native_interrupt(6, 0);
    p.vint_depth -= 1;
    p.status_toggle = 0;

    const std::uint8_t r1 = v->regs[1];
    // Register 1 bit 2 clear gives 192 lines; otherwise bit 3 picks 240 over 224.
    const int lines = !(r1 & 0x04) ? 192 : (r1 & 0x08) ? 240 : 224;
    int counter = v->regs[10];
    const bool render = s_render != 0;
    const bool hf = render && g_opt.high_fps != 0;
    if (render) {
        kvdp_reset_stats();
        ws_frame_setup();
        if (hf) hf_display_begin();
        enh_sat_begin();
    }
    hint_check();
    for (int y = 0; y < lines; ++y) {
        hcounter_step(counter);
        if (render) {
            ws_line(y);
            if (hf) hf_display_line(y);
            enh_sat_line(v);
            render_line(y);
        }
        hint_check();
    }
    hcounter_step(counter);  // line L, the first of the vertical blank
    hint_check();
    if (render) {
        enh_sat_end();
        if (hf) hf_display_end();
        ws_frame_check();
        KVDPStats st;
        kvdp_get_stats(&st);
        const std::uint64_t drops = st.over_count + st.over_dots;
        g_enh.line_drops += drops;
        if (drops) g_enh.line_drop_frames += 1;
        g_enh.x0_masked_lines += st.masked_lines;
        g_enh.ws.edge_clamped_columns += st.column_fallbacks;
    }
}

void nm_entry(std::uint32_t address)
{
    Platform& p = g_platform;
    p.last_entry = std::int32_t(address);
    // Every dispatch is recorded for the stuck report; only the frame-end routine, outside
    // interrupt handlers, is a sync point.
    if (p.vint_depth != 0 || address != k_frame_end) return;
    counter_add(p.sync_count, 1);
    s_progress.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t sync = counter_get(p.sync_count);
    g_nm_host.on_sync(sync, counter_get(p.frame_no));
    const long long hang = plant_hang();
    if (hang != 0 && std::uint64_t(hang) == sync) {
        // A planted hang for the watchdog: the game never reaches its next
        // sync point.
        for (;;) std::atomic_ref<std::int32_t>(p.last_entry).store(std::int32_t(k_frame_end), std::memory_order_relaxed);
    }
    // vint_waits restarts before the yield, but hw_reads restarts only once the host resumes the
    // game, so the read budget covers the game's own run.
    p.vint_waits = 0;
    fiber_switch(s_host_fiber);
    p.hw_reads = 0;
}
