// Music requests: the lock, the same-song test, the body's channel stop,
// fade reset and song start (none for song 0), and what the registers
// carry back.
#include <gtest/gtest.h>

#include <vector>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/support/game_kit.h"

using namespace vt::test;
using qz::flow::g_regs;

namespace {

constexpr std::uint32_t k_play = 0x00A1BE, k_anyway = 0x00A1C4, k_restart = 0x00A1CA, k_done = 0x00A1EE;
constexpr std::uint32_t k_stop = 0x1E5082, k_reset_fade = 0x1E500E, k_play_song = 0x1E6012;

std::vector<std::uint32_t> g_songs;  // D0 at each song start

}  // namespace

// The driver's side: each leaves what its binding returns, and the song
// start leaves A1-A6 changed too, as the driver's own routines may; none
// of it but D0, D1 and D7 reaches the requester.
QZ_ROUTINE(0x1E5082, Snd_StopChannels, (u32* d7)) { *d7 = 0x0000FFFF; }
QZ_ROUTINE(0x1E500E, Snd_ResetFade, (u32* d0)) { *d0 = 0; }
QZ_ROUTINE(0x1E6012, Snd_PlaySong, (u32* d0, u32* d1, u32* d7, u32* a0))
{
    g_songs.push_back(*d0);
    *d0 = 0x0000D0D0;
    *d1 = 0xD1D1D1D1;
    *d7 = 0xD7D7D7D7;
    *a0 = 0xA0A0A0A0;
    for (int i = 1; i < 7; ++i) g_regs.a[i] = 0xBAD00000u + std::uint32_t(i);
}

namespace {

class MusicTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        g_songs.clear();
    }
    static Cpu request(std::uint32_t d0)
    {
        Cpu in;
        for (int i = 0; i < 8; ++i) in.d[i] = 0x0F0F0000u + std::uint32_t(i);
        for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF2000u + 0x10u * std::uint32_t(i);
        in.d[0] = d0;
        in.cc("X-Z-C");
        return in;
    }
};

}  // namespace

TEST_F(MusicTest, EntriesTestLockAndSongInTurn)
{
    enum Outcome { ignored, silenced, started };
    struct Case {
        const char* name;
        std::uint32_t entry;
        std::uint8_t lock;
        std::uint16_t current;
        std::uint32_t d0;
        Outcome outcome;
    };
    const Case cases[] = {
        {"locked", k_play, 0xFF, 3, 5, ignored},
        {"locked, anyway", k_anyway, 0xFF, 3, 5, started},
        {"the current song", k_play, 0, 5, 5, ignored},
        {"the current song, anyway", k_anyway, 0, 5, 5, ignored},
        {"the current song, restarted", k_restart, 0xFF, 5, 5, started},
        {"song 0", k_play, 0, 3, 0xABCD0000, silenced},
        {"song 0 again", k_play, 0, 0, 0, ignored},
        {"the low word only: current", k_play, 0, 8, 0x00010008, ignored},
        {"the low word only: new", k_play, 0, 3, 0x00010008, started},
        {"the shared return", k_done, 0, 3, 5, ignored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_songs.clear();
        ram.put8(0xFFF6FE, c.lock).put16(0xFFF622, c.current);
        const Cpu in = request(c.d0);
        const RunResult r = run(c.entry, in);
        Cpu out = in;
        std::vector<std::uint32_t> want_calls = {c.entry};
        if (c.outcome != ignored) {
            out.d[7] = 0x0000FFFF;
            out.d[0] = 0;
            want_calls.insert(want_calls.end(), {k_stop, k_reset_fade});
        }
        if (c.outcome == started) {
            out.d[0] = 0x0000D0D0;
            out.d[1] = 0xD1D1D1D1;
            out.d[7] = 0xD7D7D7D7;
            want_calls.push_back(k_play_song);
            EXPECT_EQ(g_songs, std::vector<std::uint32_t>{c.d0 & 0xFFFF});
        } else {
            EXPECT_TRUE(g_songs.empty());
        }
        EXPECT_TRUE(same_cpu(out, r.cpu));
        EXPECT_EQ(calls(), want_calls);
        EXPECT_EQ(ram.get16(0xFFF622), c.outcome == ignored ? c.current : std::uint16_t(c.d0));
        EXPECT_EQ(ram.get8(0xFFF6FE), c.lock);
    }
}

// The song number is stored before the driver is touched.
TEST_F(MusicTest, CurrentSongIsSetBeforeTheChannelsStop)
{
    ram.put16(0xFFF622, 3);
    run(k_play, request(9), stop_at(k_stop));
    EXPECT_EQ(ram.get16(0xFFF622), 9);
}
