/*
 * Each frame, drains the audio event queue and orders the events by clock stamp. It applies them
 * in that order to the PSG and to both FM chips, advancing each chip to the event's clock first.
 * It then renders the span into the caller's buffers and lets the shadow judge and possibly
 * replace the FM pairs. PSG and FM keep separate clock positions, events past the span wait for
 * the next frame, and toggles read on the first drain switch single steps off.
 */
#include "sound/mixer.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "sound/event_queue.h"
#include "sound/fm_shadow.h"
#include "sound/sn76489.h"
#include "sound/sound2.h"
#include "sound/sound_env.h"
#include "sound/ym2612.h"

namespace {

struct Entry {
    AudioEvent e;
    std::uint32_t pop;  // index in pop order within this drain
};

constexpr std::size_t k_max_events = 262144;

Entry s_work[k_max_events];
AudioEvent s_carry[k_max_events];

bool s_settled = false;
bool s_no_spread = false, s_no_pairguard = false, s_no_leftover = false, s_no_clamp = false;
std::FILE* s_dump = nullptr;

// Runs once, on the first drain, so the toggles and the dump file stay fixed for the run.
void settle()
{
    s_settled = true;
    s_no_spread = snd_env_switch("KESTRON_MIXER_NO_SPREAD");
    s_no_pairguard = snd_env_switch("KESTRON_MIXER_NO_PAIRGUARD");
    s_no_leftover = snd_env_switch("KESTRON_MIXER_NO_LEFTOVER");
    s_no_clamp = snd_env_switch("KESTRON_MIXER_NO_CLAMP");
    if (s_no_spread || s_no_pairguard || s_no_leftover || s_no_clamp)
        std::fprintf(stderr, "[MIXER-TOGGLE] no_spread=%d no_pairguard=%d no_leftover=%d no_clamp=%d\n",
                     int(s_no_spread), int(s_no_pairguard), int(s_no_leftover), int(s_no_clamp));
    s_dump = snd_env_open_log("KESTRON_AUDIO_APPLIEDDUMP");
}

bool is_address(std::uint8_t kind) { return kind == 0 || kind == 2; }

// Each address write takes the stamp of the first data write of its port
// that follows it in pop order; the search stops at the next address write
// of the same port.
void pair_guard(std::size_t n)
{
    // Example: a port 0 address at stamp 100 followed by its port 1 data at 120 moves to 120, so
    // the sort, breaking ties by pop order, still puts it right before its data.
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t kind = s_work[i].e.kind;
        if (!is_address(kind)) continue;
        for (std::size_t j = i + 1; j < n; ++j) {
            const std::uint8_t k = s_work[j].e.kind;
            if (k == kind + 1) {
                s_work[i].e.stamp = s_work[j].e.stamp;
                break;
            }
            if (k == kind) break;
        }
    }
}

bool earlier(const Entry& a, const Entry& b)
{
    // Pop indices are unique, so this order is total and std::sort keeps same-stamp events in pop
    // order.
    return a.e.stamp != b.e.stamp ? a.e.stamp < b.e.stamp : a.pop < b.pop;
}

// Puts back the events past the rendered span, and the last one within it
// when that is an address write (its data comes later), with their stamps
// moved into the next frame. Returns how many stay to be applied.
std::size_t carry_over(std::size_t n, std::uint32_t clocks)
{
    // Example: with clocks = 1000 and a port 0 address at 990 then its data at 1005, the data goes
    // back stamped 5 and the address with it stamped 0.
    std::size_t keep = n;
    while (keep > 0 && s_work[keep - 1].e.stamp > clocks) --keep;
    if (keep > 0 && is_address(s_work[keep - 1].e.kind)) --keep;
    const std::size_t nc = n - keep;
    for (std::size_t i = 0; i < nc; ++i) {
        AudioEvent e = s_work[keep + i].e;
        e.stamp = e.stamp > clocks ? e.stamp - clocks : 0;
        s_carry[i] = e;
    }
    audio_event_requeue(s_carry, nc);
    return keep;
}

void dump_applied(const Entry& w, std::uint32_t t)
{
    const unsigned long f = static_cast<unsigned long>(g_snd_frame);
    if (w.e.kind == k_audio_kind_psg)
        std::fprintf(s_dump, "f=%lu APP PSG $%02X cyc=%u pi=%u\n", f, unsigned(w.e.value), unsigned(t),
                     unsigned(w.pop));
    else
        std::fprintf(s_dump, "f=%lu APP FM  p%u $%02X cyc=%u pi=%u\n", f, unsigned(w.e.kind),
                     unsigned(w.e.value), unsigned(t), unsigned(w.pop));
}

void fm_advance(std::uint32_t clocks)
{
    ym2612_advance(clocks);
    fm_shadow_advance(clocks);
}

std::size_t capacity_of(int c) { return c > 0 ? std::size_t(c) : 0; }

}  // namespace

int audio_mixer_init()
{
    ym2612_init();
    psg_init();
    fm_shadow_init();
    return 0;
}

void audio_mixer_drain(std::uint32_t clocks, std::int16_t* fm, int fm_capacity, int* fm_count,
                       std::int16_t* psg, int psg_capacity, int* psg_count)
{
    if (!s_settled) settle();

    std::size_t n = 0;
    // At most k_max_events are popped per drain; the rest are not popped this time.
    while (n < k_max_events && audio_event_pop(&s_work[n].e)) {
        s_work[n].pop = std::uint32_t(n);
        ++n;
    }
    if (!s_no_pairguard) pair_guard(n);
    if (!std::is_sorted(s_work, s_work + n, earlier)) std::sort(s_work, s_work + n, earlier);
    // Without spread, events stamped past the span are applied now and advance their chip beyond
    // clocks.
    if (!s_no_spread) n = carry_over(n, clocks);

    std::uint32_t psg_t = 0, fm_t = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Entry& w = s_work[i];
        if (w.e.kind == k_audio_kind_psg) {
            // A chip's time never runs backwards: an event stamped before its current position is
            // applied at that position.
            const std::uint32_t t = std::max(w.e.stamp, psg_t);
            if (t > psg_t) psg_advance(t - psg_t);
            psg_write(w.e.value);
            psg_t = t;
            if (s_dump) dump_applied(w, t);
        } else {
            const std::uint32_t t = std::max(w.e.stamp, fm_t);
            if (t > fm_t) fm_advance(t - fm_t);
            ym2612_write(w.e.kind, w.e.value);
            fm_shadow_write(w.e.kind, w.e.value);
            fm_t = t;
            if (s_dump) dump_applied(w, t);
        }
    }
    // Advancing to the end of the span makes each chip cover exactly clocks master clocks when no
    // event lay beyond it.
    if (fm_t < clocks) fm_advance(clocks - fm_t);
    if (psg_t < clocks) psg_advance(clocks - psg_t);
    if (!s_no_leftover) psg_reset_leftover();

    // capacity_of turns a zero or negative capacity into 0, so nothing is rendered into that
    // buffer.
    const std::size_t n_fm = std::min(ym2612_samples_available(), capacity_of(fm_capacity));
    const std::size_t n_psg = std::min(psg_samples_available(), capacity_of(psg_capacity));
    if (fm && n_fm > 0) {
        ym2612_render(fm, n_fm);
        if (psg && n_psg > 0) psg_render(psg, n_psg);
        // The shadow judges the reference pairs already in fm, so it must follow ym2612_render.
        fm_shadow_verify_and_substitute(fm, n_fm);
    } else if (psg && n_psg > 0) {
        psg_render(psg, n_psg);
    }
    if (fm_count) *fm_count = int(n_fm);
    if (psg_count) *psg_count = int(n_psg);
}
