// The pause: during a stage section a present player's Start holds the
// game in a wait loop inside the frame end, while the V-ints go on reading
// the pads. The pauser's Start goes on; the section-skip sequence held in
// the ROM ends the section as if it had been finished. With the debug word
// set the pause opens the debug menu instead.
#include "game/framework/framework.h"
#include "game/players/players.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/bridge.h"
#include "runtime/flow.h"

namespace {

// SkipSequence: pad bytes (PadRec's bit layout), ended by a 0 byte.
constexpr u32 k_skip_sequence = 0x009CDC;
constexpr u32 k_debug_menu = 0x01569C;
constexpr u8 k_start = 0x80;

// The pad copy and record of the player whose Start pauses (player 1 is
// looked at first); -1 when nobody paused.
int pauser()
{
    for (int p = 0; p < 2; ++p)
        if ((PlayerRecOf(p).flags & k_player_present) && (PadCopy()[p].pressed & k_start)) return p;
    return -1;
}

}  // namespace

QZ_ROUTINE(0x009C50, Pause_Update, (u32* a0, u32* a1))
{
    if ((SectionId() >> 8) == 0) return;
    if (FadeShownLevel() < 0) return;
    *a0 = k_pad_copy + 4;
    *a1 = k_player_recs[1];
    const int p = pauser();
    if (p < 0) return;
    *a0 = k_pad_copy + 4 * u32(p);
    PadRec& pad = PadCopy()[p];
    FrameBusy() = 0xFF;
    // The pause proper begins with the V-int in which Start is released,
    // so the press that paused does not end it.
    do qz::flow::irq_wait();
    while ((pad.released & k_start) == 0);
    if (DebugEnable() != 0) {
        *a1 = k_player_recs[p];
        qz::flow::jump(k_debug_menu);
        return;
    }
    u32 at_byte = k_skip_sequence;
    int misses = 0;
    for (;;) {
        *a1 = at_byte;
        const u8 n = pad.pressed;
        if (n == 0) {
            qz::flow::irq_wait();
            misses = 0;
            continue;
        }
        if (n & k_start) {
            FrameBusy() = 0;
            return;
        }
        if (n == mem_read8(at_byte)) {
            // The whole byte matched: every button of that V-int. The step
            // counts once its buttons are let go.
            do {
                qz::flow::irq_wait();
                misses = 0;
            } while (pad.pressed != 0);
            ++at_byte;
            if (mem_read8(at_byte) == 0) break;
            continue;
        }
        // A miss: the sequence starts again, and the same press is compared
        // once more with its first byte before the next V-int.
        if (++misses == 2) {
            qz::flow::irq_wait();
            misses = 0;
        }
        at_byte = k_skip_sequence;
    }
    *a1 = at_byte;
    JoinLock() = 0xFF;
    qz::Flags cc = qz::bridge::flags_from_sr();
    Scene_FadeOutExit(&cc);
    FrameBusy() = 0;
}
