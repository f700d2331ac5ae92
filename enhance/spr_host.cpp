/*
 * Keeps the sprites that the game's sprite list refuses, and the host sprite table that its table
 * build makes, and hands the host table to the video model. Refused sprites collect in the node
 * array through spr_host_list_refused until spr_host_list_reset. spr_host_table_built stores a
 * built table, and spr_host_table_sent makes it the sent table. send() then appends the extra
 * entries, maps the result through the view if one is set, and gives it to kvdp_set_host_sat. Save
 * and load copy only State; the view, the extra entries and the drawn table stay outside it.
 */
#include "enhance/spr_host.h"

#include <algorithm>
#include <cstring>

#include "enhance/enh_hooks.h"
#include "enhance/enh_report.h"
#include "machine/kestron_vdp.h"
#include "runtime/settings.h"

namespace {

constexpr int k_max = 256;

// The saved host-sprite state ("sprites").
struct State {
    SprHostNode nodes[k_max];
    std::uint32_t nnodes;
    std::uint32_t serial;  // sprites refused since the list was last reset
    std::uint32_t lost;    // refused sprites not kept since the last reset or build
    SprHostPiece built[k_max];
    std::uint32_t nbuilt;
    SprHostPiece sent[k_max];
    std::uint32_t nsent;
};
// Save and load copy this struct raw, so its size must equal the state size that callers allocate.
static_assert(sizeof(State) == k_spr_host_save_bytes);

State s;
SprHostPiece s_extra[k_max];
int s_nextra = 0;
SprHostView s_view = nullptr;
// Scratch for the sent table followed by the extras; it is used only when there are extras to
// append.
SprHostPiece s_in[k_max];
SprHostPiece s_drawn[k_max];
int s_ndrawn = 0;

bool option_on() { return g_opt.unlimited_sprites != 0; }

// The sent table followed by the extra entries that fit, through the view.
void send()
{
    const int nsent = int(std::min<std::uint32_t>(s.nsent, k_max));
    // Extras fill only the slots the sent table leaves: with 250 sent entries and 10 extras, k is
    // 6 and 256 entries are drawn.
    const int k = std::min(s_nextra, k_max - nsent);
    const SprHostPiece* table = s.sent;
    if (k != 0) {
        std::memcpy(s_in, s.sent, sizeof(SprHostPiece) * std::size_t(nsent));
        std::memcpy(s_in + nsent, s_extra, sizeof(SprHostPiece) * std::size_t(k));
        table = s_in;
    }
    s_ndrawn = nsent + k;
    // Without a view, the table is copied unchanged into s_drawn.
    if (s_view)
        s_view(table, s_drawn, s_ndrawn);
    else
        std::memcpy(s_drawn, table, sizeof(SprHostPiece) * std::size_t(s_ndrawn));
    kvdp_set_host_sat(s_drawn, s_ndrawn);
}

}  // namespace

void spr_host_power_on()
{
    std::memset(&s, 0, sizeof s);
    s_view = nullptr;
    s_nextra = 0;
    s_ndrawn = 0;
    // With the option on, this sends an empty table, so the video model drops any host sprites it
    // still holds.
    if (option_on()) send();
    g_enh.sprite = 1;
}

std::size_t spr_host_save(std::uint8_t* buffer, std::size_t length)
{
    if (!buffer) return k_spr_host_save_bytes;
    if (length < k_spr_host_save_bytes) return 0;
    std::memcpy(buffer, &s, k_spr_host_save_bytes);
    return k_spr_host_save_bytes;
}

int spr_host_load(const std::uint8_t* buffer)
{
    std::memcpy(&s, buffer, k_spr_host_save_bytes);
    // Counts from a damaged state stay inside the arrays.
    s.nnodes = std::min<std::uint32_t>(s.nnodes, k_max);
    s.nbuilt = std::min<std::uint32_t>(s.nbuilt, k_max);
    s.nsent = std::min<std::uint32_t>(s.nsent, k_max);
    if (option_on()) send();
    return 1;
}

bool spr_host_on()
{
    ENH_HOOK(spr_host_on());
    return option_on();
}

void spr_host_list_reset()
{
    ENH_HOOK(spr_host_list_reset());
    // Sprites lost during the frame are folded into the drop counters, and the frame counts once
    // however many were lost.
    g_enh.list_drops += s.lost;
    if (s.lost != 0) g_enh.list_drop_frames += 1;
    s.lost = 0;
    s.nnodes = 0;
    s.serial = 0;
}

void spr_host_list_refused(int kind, std::uint32_t frame, std::int16_t x, std::int16_t y,
                           std::uint16_t attributes, std::uint16_t key)
{
    ENH_HOOK(spr_host_list_refused(kind, frame, x, y, attributes, key));
    // The serial advances for every refusal, kept or lost, and is stored cut to 16 bits.
    const std::uint32_t serial = s.serial++;
    // With the option off, every refused sprite is counted as lost.
    if (!option_on() || s.nnodes >= k_max) {
        s.lost += 1;
        return;
    }
    s.nodes[s.nnodes++] = SprHostNode{frame, x, y, attributes, key, std::uint8_t(kind), 0, std::uint16_t(serial),
                                      hf_spr_current_owner()};
}

int spr_host_nodes(const SprHostNode** nodes)
{
    ENH_HOOK(spr_host_nodes(nodes));
    *nodes = s.nodes;
    return int(s.nnodes);
}

void spr_host_table_built(const SprHostPiece* entries, int count, int lost)
{
    ENH_HOOK(spr_host_table_built(entries, count, lost));
    // A null table or a negative count gives an empty table; counts above 256 are clamped.
    const int n = entries ? std::clamp(count, 0, k_max) : 0;
    if (n != 0) std::memcpy(s.built, entries, sizeof(SprHostPiece) * std::size_t(n));
    s.nbuilt = std::uint32_t(n);
    // The build's own drops and the refused sprites not kept add up to one drop frame at most.
    const std::uint64_t drops = std::uint64_t(std::max(lost, 0)) + s.lost;
    g_enh.list_drops += drops;
    if (drops != 0) g_enh.list_drop_frames += 1;
    s.lost = 0;
}

void spr_host_table_sent()
{
    ENH_HOOK(spr_host_table_sent());
    if (!option_on()) return;
    // The whole array is copied, including stale entries past nbuilt; only the first nsent of them
    // are drawn.
    std::memcpy(s.sent, s.built, sizeof s.sent);
    s.nsent = s.nbuilt;
    send();
}

void spr_host_table_cleared()
{
    ENH_HOOK(spr_host_table_cleared());
    s.nsent = 0;
    s.nbuilt = 0;
    if (option_on()) send();
}

void spr_host_cover()
{
    ENH_HOOK(spr_host_cover());
    g_enh.cover_frames += 1;
}

int spr_host_shown(const SprHostPiece** entries)
{
    *entries = s.sent;
    return int(s.nsent);
}

int spr_host_drawn(const SprHostPiece** entries)
{
    *entries = s_drawn;
    return option_on() ? s_ndrawn : 0;
}

void spr_host_redraw()
{
    if (option_on()) kvdp_set_host_sat(s_drawn, s_ndrawn);
}

void spr_host_set_view(SprHostView view)
{
    if (!view && !s_view) return;
    s_view = view;
    if (option_on()) send();
}

int spr_host_set_extra(const SprHostPiece* entries, int n)
{
    n = entries ? std::clamp(n, 0, k_max) : 0;
    if (n != 0) std::memcpy(s_extra, entries, sizeof(SprHostPiece) * std::size_t(n));
    s_nextra = n;
    // All n extras are stored, but only those that fit are reported: 200 sent entries and 100
    // extras give 56.
    return std::min(n, k_max - int(s.nsent));
}
