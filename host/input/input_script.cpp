/*
 * Loads a text input script into ops and runs them one frame at a time. ns_load parses every line,
 * with PLAYER only choosing the player for later HOLD, RELEASE and PRESS lines; ns_tick then runs
 * ops until a nonzero WAIT or an EXIT, keeping each player's held word, per-button PRESS deadlines
 * and the VPAD words of the latest tick. ns_player_mask and ns_vpad read that state, while ns_peek
 * and ns_peek_frames look ahead through the remaining ops without running them. ns_position_save
 * and ns_position_load copy the run state but not the ops, so a position fits the script it was
 * saved with.
 */
#include "host/input/input_script.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/config/options.h"
#include "runtime/arena.h"

namespace {

enum OpKind : std::int32_t {
    k_wait = 0,
    k_hold = 1,
    k_release = 2,
    k_pads = 3,
    k_press = 4,
    k_exit = 5,
    k_vpad = 6,
    k_write8 = 7,
    k_write16 = 8,
    k_write32 = 9,
    k_option = 10,
};

// Field use depends on kind: a is a WAIT or EXIT count, a player index, the number of masks in
// pads, a RAM address or an index into s_options; b is a PRESS length or a write value.
struct ScriptOp {
    std::int32_t kind = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::uint16_t buttons = 0;
    std::uint16_t pads[4] = {0, 0, 0, 0};
};

constexpr int k_players = 4;
constexpr int k_buttons = 12;
constexpr std::uint16_t k_all_buttons = 0x0FFF;

std::vector<ScriptOp> s_ops;
// OPTION key and value pairs, kept outside the fixed-size ops and found through op.a.
std::vector<std::pair<std::string, std::string>> s_options;
bool s_active = false;
// Index of the next op to run.
std::uint64_t s_pc = 0;
// Ticks before this frame only expire presses.
std::uint64_t s_wait_until = 0;
// Frame of the latest tick, the base ns_peek counts from.
std::uint64_t s_tick_frame = 0;
std::uint16_t s_held[k_players] = {};
// Per player and button, the frame whose tick lets a PRESS go; 0 means no deadline.
std::uint64_t s_press_until[k_players][k_buttons] = {};
// Player from the latest PLAYER line, used while parsing only.
int s_parse_player = 0;
std::int32_t s_exit_pending = 0;
std::int32_t s_exit_code = 0;
std::vector<std::uint16_t> s_vq;  // two words (players 1 and 2) per VPAD entry

// The record's fixed fields must fill exactly the documented 424 bytes.
static_assert(sizeof s_press_until == 384 && sizeof s_held == 8);

// The button's bit, or -1 for a name that is none of the twelve.
int parse_button(const char* name)
{
    // The index is the button's bit in a mask, UP bit 0 to MODE bit 11; names match in any case.
    static const char* const names[k_buttons] = {"UP", "DOWN", "LEFT", "RIGHT", "B", "C",
                                                  "A",  "START", "X", "Y", "Z", "MODE"};
    for (int i = 0; i < k_buttons; ++i)
        if (strcasecmp(name, names[i]) == 0) return i;
    return -1;
}

// A hexadecimal argument without prefix: every character a hex digit. The
// value keeps its low 64 bits; overflow tells whether more were dropped.
bool parse_hex(const char* text, std::uint64_t* value, bool* overflow)
{
    if (!*text) return false;
    std::uint64_t v = 0;
    bool over = false;
    for (const char* p = text; *p; ++p) {
        int d;
        if (*p >= '0' && *p <= '9')
            d = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            d = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            d = *p - 'A' + 10;
        else
            return false;
        // A set bit among the top four would be lost by the shift; leading zeros never count, so
        // 0000000000000000001 is no overflow.
        if (v >> 60) over = true;
        v = v << 4 | std::uint64_t(d);
    }
    *value = v;
    if (overflow) *overflow = over;
    return true;
}

bool parse_mask(const char* text, std::uint16_t* mask)
{
    std::uint64_t v = 0;
    bool over = false;
    // Masks cover only the twelve button bits, 0 to FFF.
    if (!parse_hex(text, &v, &over) || over || v > k_all_buttons) return false;
    *mask = std::uint16_t(v);
    return true;
}

// Frame counts and exit codes: automatic base, text that is no number is 0.
std::uint32_t parse_count(const char* text) { return std::uint32_t(std::strtoull(text, nullptr, 0)); }

// The parse outcome of one line taken by a keyword.
enum class Take { ok, bad, none };

Take parse_write(const char* addr_text, const char* value_text, int width, ScriptOp* op)
{
    std::uint64_t addr = 0, value = 0;
    bool addr_over = false, value_over = false;
    if (!parse_hex(addr_text, &addr, &addr_over) || !parse_hex(value_text, &value, &value_over))
        return Take::bad;
    // Only the low 24 bits are checked, from E00000 up; every accepted address lands at FF0000
    // plus its low 16 bits, e.g. E01234 writes FF1234.
    if ((addr & 0xFFFFFF) < 0xE00000) return Take::bad;
    if (width > 1 && (addr & 1)) return Take::bad;
    // The write must end inside its 64 KiB: a 32-bit write at FFFC passes, one at FFFE is refused.
    if ((addr & 0xFFFF) + std::uint64_t(width) > 0x10000) return Take::bad;
    if (width == 1 && (value_over || value > 0xFF)) return Take::bad;
    if (width == 2 && (value_over || value > 0xFFFF)) return Take::bad;
    // A 32-bit write has no range check; b keeps the value's low 32 bits.
    op->kind = width == 1 ? k_write8 : width == 2 ? k_write16 : k_write32;
    op->a = 0xFF0000u | std::uint32_t(addr & 0xFFFF);
    op->b = std::uint32_t(value);
    return Take::ok;
}

// Reads the masks after the keyword of a PADS (up to 4) or VPAD (up to 2)
// line; each mask word is read as up to 31 characters.
Take parse_masks(const char* line, int most, ScriptOp* op)
{
    char m[4][32] = {};
    // %*s skips the keyword; words beyond most are read but ignored, and a tells how many players
    // a PADS sets.
    int n = std::sscanf(line, "%*s %31s %31s %31s %31s", m[0], m[1], m[2], m[3]);
    if (n < 1) return Take::bad;
    if (n > most) n = most;
    for (int i = 0; i < n; ++i)
        if (!parse_mask(m[i], &op->pads[i])) return Take::bad;
    op->a = std::uint32_t(n);
    return Take::ok;
}

// One line, cut and trimmed, into an op (or a player change).
Take parse_line(const char* line, ScriptOp* op, bool* has_op)
{
    // A word longer than the width is cut there and its rest becomes the next word.
    char kw[64] = {}, a1[260] = {}, a2[260] = {};
    const int w = std::sscanf(line, "%63s %259s %259s", kw, a1, a2);
    *has_op = true;
    if (strcasecmp(kw, "PLAYER") == 0) {
        *has_op = false;
        // Exactly one argument, one digit 1 to 4, stored as 0 to 3.
        if (w != 2 || a1[0] < '1' || a1[0] > '4' || a1[1]) return Take::bad;
        s_parse_player = a1[0] - '1';
        return Take::ok;
    }
    if (strcasecmp(kw, "PADS") == 0) {
        op->kind = k_pads;
        return parse_masks(line, 4, op);
    }
    if (strcasecmp(kw, "VPAD") == 0) {
        op->kind = k_vpad;
        return parse_masks(line, 2, op);
    }
    // A keyword missing its arguments falls through to Take::none, so a bare WAIT is reported as
    // not input-only.
    if (w >= 2 && strcasecmp(kw, "WAIT") == 0) {
        op->kind = k_wait;
        op->a = parse_count(a1);
        return Take::ok;
    }
    if (w >= 2 && strcasecmp(kw, "HOLD") == 0) {
        const int b = parse_button(a1);
        if (b < 0) return Take::bad;
        op->kind = k_hold;
        // The player is fixed at parse time by the latest PLAYER line above, player 1 by default.
        op->a = std::uint32_t(s_parse_player);
        op->buttons = std::uint16_t(1u << b);
        return Take::ok;
    }
    if (strcasecmp(kw, "RELEASE") == 0) {
        op->kind = k_release;
        op->a = std::uint32_t(s_parse_player);
        if (w < 2) {
            // RELEASE without a button lets go of all twelve.
            op->buttons = k_all_buttons;
            return Take::ok;
        }
        const int b = parse_button(a1);
        if (b < 0) return Take::bad;
        op->buttons = std::uint16_t(1u << b);
        return Take::ok;
    }
    if (w == 3 && strcasecmp(kw, "PRESS") == 0) {
        const int b = parse_button(a1);
        if (b < 0) return Take::bad;
        op->kind = k_press;
        op->a = std::uint32_t(s_parse_player);
        // parse_count uses base 0: 0x10 is 16, 010 is 8, a non-number is 0.
        op->b = parse_count(a2);
        op->buttons = std::uint16_t(1u << b);
        return Take::ok;
    }
    if (w == 3 && strcasecmp(kw, "OPTION") == 0) {
        op->kind = k_option;
        op->a = std::uint32_t(s_options.size());
        s_options.emplace_back(a1, a2);
        return Take::ok;
    }
    if (strcasecmp(kw, "EXIT") == 0) {
        op->kind = k_exit;
        op->a = w >= 2 ? parse_count(a1) : 0;
        return Take::ok;
    }
    if (w == 3) {
        if (strcasecmp(kw, "WRITE_RAM8") == 0) return parse_write(a1, a2, 1, op);
        if (strcasecmp(kw, "WRITE_RAM16") == 0) return parse_write(a1, a2, 2, op);
        if (strcasecmp(kw, "WRITE_RAM32") == 0) return parse_write(a1, a2, 4, op);
    }
    return Take::none;
}

// Clears parse and run state to an empty, inactive script; s_tick_frame and s_exit_code keep their
// values.
void reset()
{
    s_ops.clear();
    s_options.clear();
    s_vq.clear();
    s_pc = 0;
    s_active = false;
    std::memset(s_press_until, 0, sizeof s_press_until);
    std::memset(s_held, 0, sizeof s_held);
    s_wait_until = 0;
    s_parse_player = 0;
    s_exit_pending = 0;
}

// Dropping the deadlines stops a later expiry from releasing a button that HOLD, RELEASE or PADS
// has since set.
void clear_press(int player, std::uint16_t buttons)
{
    for (int b = 0; b < k_buttons; ++b)
        if (buttons & (1u << b)) s_press_until[player][b] = 0;
}

void write_ram(const ScriptOp& op, std::uint64_t frame)
{
    int bits = 8;
    if (op.kind == k_write8) {
        nm_ram_write8(op.a, std::uint8_t(op.b));
    } else if (op.kind == k_write16) {
        nm_ram_write16(op.a, std::uint16_t(op.b));
        bits = 16;
    } else {
        nm_ram_write32(op.a, op.b);
        bits = 32;
    }
    // %0*X pads the value to bits / 4 hex digits, e.g. two for a byte.
    std::fprintf(stderr, "[input_script] WRITE_RAM%d at frame %llu ($%06X=$%0*X)\n", bits,
                 static_cast<unsigned long long>(frame), op.a, bits / 4, op.b);
}

// Frames a WAIT of count c stands for.
std::uint64_t wait_frames(std::uint32_t c) { return c ? c : 1; }

}  // namespace

bool ns_load(const char* path)
{
    // Resetting first leaves the script inactive if loading fails; ops parsed before the failing
    // line stay in s_ops.
    reset();
    std::FILE* f = std::fopen(path, "r");
    if (!f) {
        std::fprintf(stderr, "input_script: cannot open '%s'\n", path);
        return false;
    }
    char buf[512];
    int line_no = 0;
    // Reads at most 511 bytes at a time; a longer line continues as the next piece and counts as
    // its own line.
    while (std::fgets(buf, sizeof buf, f)) {
        ++line_no;
        // Text from # on is a comment; surrounding blanks go next, and a line left empty is
        // skipped.
        if (char* hash = std::strchr(buf, '#')) *hash = '\0';
        std::size_t n = std::strlen(buf);
        while (n > 0 && std::strchr(" \t\r\n\v\f", buf[n - 1])) buf[--n] = '\0';
        const char* line = buf;
        while (*line && std::strchr(" \t\r\n\v\f", *line)) ++line;
        if (!*line) continue;
        ScriptOp op;
        bool has_op = false;
        const Take t = parse_line(line, &op, &has_op);
        if (t == Take::none) {
            std::fprintf(stderr, "input_script: line %d: %s: the native runner takes input-only scripts\n",
                         line_no, line);
            std::fclose(f);
            return false;
        }
        if (t == Take::bad) {
            std::fprintf(stderr, "input_script: parse error at line %d: %s\n", line_no, line);
            std::fclose(f);
            return false;
        }
        // A PLAYER line adds no op.
        if (has_op) s_ops.push_back(op);
    }
    std::fclose(f);
    s_active = true;
    return true;
}

void ns_tick(std::uint64_t frame)
{
    if (!s_active) return;
    // VPAD words hold only for the tick that queued them.
    s_vq.clear();
    s_tick_frame = frame;
    // Deadlines at or before this frame release their buttons: PRESS A 2 run at frame 10 holds A
    // in frames 10 and 11 and releases it at 12.
    for (int p = 0; p < k_players; ++p)
        for (int b = 0; b < k_buttons; ++b) {
            const std::uint64_t e = s_press_until[p][b];
            if (e != 0 && e <= frame) {
                s_held[p] = std::uint16_t(s_held[p] & ~(1u << b));
                s_press_until[p][b] = 0;
            }
        }
    if (frame < s_wait_until) return;
    while (s_pc < s_ops.size()) {
        const ScriptOp& op = s_ops[s_pc];
        switch (op.kind) {
        case k_wait:
            ++s_pc;
            // WAIT 3 run at frame 10 returns and ops resume at frame 13, so pads set before it
            // last through frames 10 to 12; WAIT 0 runs on in the same tick.
            s_wait_until = frame + op.a;
            if (op.a > 0) return;
            continue;
        case k_hold:
            s_held[op.a] = std::uint16_t(s_held[op.a] | op.buttons);
            clear_press(int(op.a), op.buttons);
            break;
        case k_release:
            s_held[op.a] = std::uint16_t(s_held[op.a] & ~op.buttons);
            clear_press(int(op.a), op.buttons);
            break;
        case k_pads:
            // Replaces the held words of as many players as the line gave masks and cancels their
            // presses.
            for (std::uint32_t i = 0; i < op.a; ++i) {
                s_held[i] = op.pads[i];
                clear_press(int(i), k_all_buttons);
            }
            break;
        case k_press:
            // PRESS with 0 frames releases the buttons at once.
            if (op.b > 0) {
                s_held[op.a] = std::uint16_t(s_held[op.a] | op.buttons);
                for (int b = 0; b < k_buttons; ++b)
                    if (op.buttons & (1u << b)) s_press_until[op.a][b] = frame + op.b;
            } else {
                s_held[op.a] = std::uint16_t(s_held[op.a] & ~op.buttons);
                clear_press(int(op.a), op.buttons);
            }
            break;
        case k_exit:
            s_exit_pending = 1;
            s_exit_code = std::int32_t(op.a);
            std::fprintf(stderr, "[input_script] EXIT %d at frame %llu\n", s_exit_code,
                         static_cast<unsigned long long>(frame));
            // Stepping past EXIT before returning lets a later tick go on with the following ops
            // rather than repeat it.
            ++s_pc;
            return;
        case k_vpad:
            // Both players' words are queued together; a one-mask VPAD queues 0 for player 2.
            s_vq.push_back(op.pads[0]);
            s_vq.push_back(op.pads[1]);
            break;
        case k_write8:
        case k_write16:
        case k_write32:
            write_ram(op, frame);
            break;
        case k_option: {
            const auto& kv = s_options[op.a];
            // An invalid option is reported and skipped; the script runs on.
            if (!options_set_now(kv.first, kv.second))
                std::fprintf(stderr, "[input_script] OPTION %s %s: not an option value\n", kv.first.c_str(),
                             kv.second.c_str());
            break;
        }
        default:
            break;
        }
        ++s_pc;
    }
}

std::uint16_t ns_player_mask(int player)
{
    // An inactive script gives 0 for every player.
    if (!s_active || player < 0 || player >= k_players) return 0;
    return s_held[player];
}

bool ns_should_exit() { return s_exit_pending != 0; }
int ns_exit_code() { return s_exit_code; }
bool ns_active() { return s_active; }

// True when any op writes RAM, whether or not it has run yet.
bool ns_mutates_state()
{
    for (const ScriptOp& op : s_ops)
        if (op.kind == k_write8 || op.kind == k_write16 || op.kind == k_write32) return true;
    return false;
}

// Two words per entry, so the count is half the queue, for the latest tick only.
std::uint32_t ns_vpad_count() { return std::uint32_t(s_vq.size() / 2); }

std::uint16_t ns_vpad(std::uint32_t i, int player)
{
    if (player < 0 || player > 1 || i >= s_vq.size() / 2) return 0;
    return s_vq[std::size_t(i) * 2 + std::size_t(player)];
}

// n counts frames after the latest tick, 0 being the next. The rest of a running WAIT comes first;
// then the walk updates the word at each PADS, moves on by each WAIT's frames (WAIT 0 as 1, one
// fewer when no PADS or WAIT is pending) and gives each VPAD a frame, plus one for a pending PADS
// or WAIT. Past the last op the answer is 0.
std::uint16_t ns_peek(std::uint64_t n, int player)
{
    // The ops a failed load left behind are no script to look ahead in.
    if (!s_active || player < 0 || player > 1) return 0;
    std::uint16_t r = s_held[player];
    // Frames after the tick still inside the WAIT: tick 10 with wait_until 13 leaves frames 11 and
    // 12, so rest is 2.
    if (s_tick_frame + 1 < s_wait_until) {
        const std::uint64_t rest = s_wait_until - s_tick_frame - 1;
        if (n < rest) return r;
        n -= rest;
    }
    bool mark = false;
    for (std::uint64_t i = s_pc; i < s_ops.size(); ++i) {
        const ScriptOp& op = s_ops[i];
        if (op.kind == k_pads) {
            mark = true;
            if (std::uint32_t(player) < op.a) r = op.pads[player];
        } else if (op.kind == k_vpad) {
            if (mark) {
                if (n == 0) return r;
                --n;
            }
            if (n == 0) return op.pads[player];
            --n;
            mark = false;
        } else if (op.kind == k_wait) {
            const std::uint64_t k = wait_frames(op.a) - (mark ? 0 : 1);
            if (n < k) return r;
            n -= k;
            mark = true;
        }
    }
    return 0;
}

// The same frame counts as ns_peek, summed over every remaining op and capped at 0xFFFFFFFF; 0
// once no WAIT runs and no op is left.
std::uint32_t ns_peek_frames()
{
    if (!s_active) return 0;
    std::uint64_t total = 0;
    if (s_tick_frame + 1 < s_wait_until)
        total = s_wait_until - s_tick_frame - 1;
    else if (s_pc >= s_ops.size())
        return 0;
    bool mark = false;
    for (std::uint64_t i = s_pc; i < s_ops.size(); ++i) {
        const ScriptOp& op = s_ops[i];
        if (op.kind == k_pads) {
            mark = true;
        } else if (op.kind == k_vpad) {
            total += mark ? 2 : 1;
            mark = false;
        } else if (op.kind == k_wait) {
            total += wait_frames(op.a) - (mark ? 0 : 1);
            mark = true;
        }
        if (total > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return total > 0xFFFFFFFFull ? 0xFFFFFFFFu : std::uint32_t(total);
}

std::size_t ns_position_save(std::uint8_t* buffer)
{
    // Host byte order: pc at 0, wait_until 8, tick frame 16, held words 24, exit flag 32, exit
    // code 36, press deadlines 384 bytes from 40, then two bytes per queued VPAD word. A null
    // buffer only asks for the size.
    const std::size_t size = k_ns_position_fixed + 2 * s_vq.size();
    if (!buffer) return size;
    std::memcpy(buffer + 0, &s_pc, 8);
    std::memcpy(buffer + 8, &s_wait_until, 8);
    std::memcpy(buffer + 16, &s_tick_frame, 8);
    std::memcpy(buffer + 24, s_held, 8);
    std::memcpy(buffer + 32, &s_exit_pending, 4);
    std::memcpy(buffer + 36, &s_exit_code, 4);
    std::memcpy(buffer + 40, s_press_until, 384);
    if (!s_vq.empty()) std::memcpy(buffer + k_ns_position_fixed, s_vq.data(), 2 * s_vq.size());
    return size;
}

bool ns_position_load(const std::uint8_t* buffer, std::size_t size)
{
    // A short or odd size cannot be the fixed record plus whole 16-bit words, and a pc past the
    // ops could not index them.
    if (!buffer || size < k_ns_position_fixed || (size & 1)) return false;
    std::uint64_t pc = 0;
    std::memcpy(&pc, buffer, 8);
    if (pc > s_ops.size()) return false;
    s_pc = pc;
    std::memcpy(&s_wait_until, buffer + 8, 8);
    std::memcpy(&s_tick_frame, buffer + 16, 8);
    std::memcpy(s_held, buffer + 24, 8);
    std::memcpy(&s_exit_pending, buffer + 32, 4);
    std::memcpy(&s_exit_code, buffer + 36, 4);
    std::memcpy(s_press_until, buffer + 40, 384);
    // The VPAD queue's length comes from the bytes after the fixed record; s_active and the ops
    // are not part of a position.
    s_vq.resize((size - k_ns_position_fixed) / 2);
    if (!s_vq.empty()) std::memcpy(s_vq.data(), buffer + k_ns_position_fixed, 2 * s_vq.size());
    return true;
}
