// Stand-ins for the neighbours the sprite operations call, with what they
// were asked: the frame changes, the sprite-list adds and frame releases of
// the video pipeline, the random words, the direction to a player and the
// palette loads.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

namespace vt::test {

enum class SprList { sorted, front, back };

// One piece added to the sprite list.
struct SprAdd {
    SprList list;
    std::int16_t x, y;
    std::uint16_t attr, key;  // key 0 for front and back
    std::uint32_t frame;      // the SprFrame address in A0
    bool operator==(const SprAdd&) const = default;
};

struct SpriteLog {
    std::vector<SprAdd> adds;
    std::vector<std::uint16_t> released;           // frame words given back, in order
    std::vector<std::uint32_t> changes;            // (new << 16) | held, for each frame change
    bool refuse_art = false;                       // frame changes that need new art keep the held frame
    std::deque<std::uint16_t> rand_words;          // Rand_Next's words, then 0
    std::deque<std::uint16_t> below_words;         // Rand_Below's and Rand_Signed's draws, then 0
    std::vector<std::uint32_t> palettes;           // (line << 24) | address, for each load
};
SpriteLog& sprite_log();
void reset_sprite_log();

// The art of a frame word as the stand-in of Spr_ChangeFrame sees it: frames
// whose words agree in all but the low 4 bits share their art.
inline std::uint16_t stand_in_art(std::uint16_t frame) { return std::uint16_t(frame >> 4); }

}  // namespace vt::test
