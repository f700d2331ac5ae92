// The sound client against the console model's Z80 side: the driver upload
// and start-up, song starts with their channel records and start bytes,
// effect requests in their priority slots and their sends to the mailbox,
// the channel stop and the fade reset. ROM tables and the driver image are
// synthetic; the image starts with DI; HALT so that the Z80 stays put.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_reset_fade = 0x1E500E;
constexpr std::uint32_t k_send_sfx = 0x1E5044;
constexpr std::uint32_t k_load_driver = 0x1E5074;
constexpr std::uint32_t k_stop_channels = 0x1E5082;
constexpr std::uint32_t k_play_sfx = 0x1E5F88;
constexpr std::uint32_t k_init = 0x1E5FFA;
constexpr std::uint32_t k_play_song = 0x1E6012;
constexpr std::uint32_t k_start_song_finish = 0x1E7C70;

constexpr std::uint32_t k_sfx_table = 0x1E50D6;
constexpr std::uint32_t k_song_table = 0x1E6028;
constexpr std::uint32_t k_driver_image = 0x1E6104;
constexpr std::uint32_t k_driver_bytes = 6181;
constexpr std::uint32_t k_setup_table = 0x1E7914;
constexpr std::uint32_t k_module_base = 0x1E7EE4;
constexpr std::uint32_t k_after_image = 0x1E7929;

constexpr std::uint32_t k_slots = 0xFFF6D6;
constexpr std::uint32_t k_channel = 0x1480;  // Z80 address of channel record 0
constexpr std::uint32_t k_channel_bytes = 0x67;
constexpr std::uint32_t k_mailbox = 0x17EA;

std::string fmt(const char* format, unsigned a, unsigned b = 0)
{
    char s[64];
    std::snprintf(s, sizeof s, format, a, b);
    return s;
}

// The run's port traffic in the client's terms: "V zzzz vv" a Z80 RAM byte
// written and read back equal (a verified write), "W zzzz vv" one written
// without a read-back, every other access as its port line.
std::vector<std::string> traffic()
{
    const std::vector<PortAccess>& t = port_trace();
    std::vector<std::string> out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const PortAccess& a = t[i];
        if (a.write && a.bits == 8 && hw::device_of(a.address) == hw::Device::z80_ram) {
            const bool verified = i + 1 < t.size() && !t[i + 1].write && t[i + 1].bits == 8 &&
                                  t[i + 1].address == a.address && t[i + 1].value == a.value;
            out.push_back(fmt(verified ? "V %04X %02X" : "W %04X %02X", a.address & 0x1FFF, a.value));
            i += verified;
        } else {
            std::string line = port_lines({a});
            line.pop_back();
            out.push_back(line);
        }
    }
    return out;
}

using Lines = std::vector<std::string>;
void add(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

const Lines k_take_bus = {"W16 A11100 0100", "R8 A11100 00"};
const Lines k_take_bus_running = {"W16 A11100 0100", "W16 A11200 0100", "R8 A11100 00"};
const Lines k_give_bus = {"W16 A11100 0000"};
const Lines k_reset_pulse = {"W16 A11200 0000", "W16 A11100 0000", "W16 A11200 0100"};

// A made-up driver: DI; HALT, then bytes that are never 0 and never $E4,
// so that every byte the client writes over shows.
std::vector<std::uint8_t> driver_image()
{
    std::vector<std::uint8_t> image(k_driver_bytes);
    for (std::uint32_t z = 0; z < k_driver_bytes; ++z) image[z] = std::uint8_t(0x80 | ((z * 37 + 11) & 0x5F));
    image[0] = 0xF3;
    image[1] = 0x76;
    return image;
}

Lines upload_traffic(const std::vector<std::uint8_t>& image, std::uint8_t param)
{
    Lines want = k_take_bus_running;
    for (std::uint32_t z = 0; z < k_driver_bytes; ++z) want.push_back(fmt("V %04X %02X", z, image[z]));
    want.push_back(fmt("V 003B %02X", param));
    add(want, k_reset_pulse);
    return want;
}

class SoundClient : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        std::memset(g_machine.zram, 0x77, sizeof g_machine.zram);
        for (int i = 0; i < 8; ++i) in.d[i] = 0x01010101u * std::uint32_t(i + 1);
        for (int i = 0; i < 7; ++i) in.a[i] = 0x00FF0100u + 0x10 * std::uint32_t(i);
    }

    // The Z80 out of reset on a program that halts at once (DI; HALT).
    void z80_running()
    {
        g_machine.zram[0] = 0xF3;
        g_machine.zram[1] = 0x76;
        hw::port_write16(0xA11200, 0x0100);
    }

    void put_slot(int k, std::uint8_t priority, std::uint8_t hold, std::uint32_t data)
    {
        const std::uint32_t at = k_slots + 6 * std::uint32_t(k);
        ram.put8(at, priority).put8(at + 1, hold).put32(at + 2, data);
    }
    std::vector<std::uint8_t> slot(int k) const { return ram.get(k_slots + 6 * std::uint32_t(k), 6); }

    std::vector<std::uint8_t> zram(std::uint32_t z, std::uint32_t n) const
    {
        return std::vector<std::uint8_t>(g_machine.zram + z, g_machine.zram + z + n);
    }

    Cpu in;
};

std::uint32_t record(int k) { return k_channel + k_channel_bytes * std::uint32_t(k); }

}  // namespace

// Start-up from power-on (the Z80 held in reset): out of reset, the image
// uploaded with the parameter over its byte at $003B, the channels stopped
// and the fade reset; the driver then runs from its first byte.
TEST_F(SoundClient, InitUploadsTheDriverStopsItsChannelsAndResetsTheFade)
{
    const std::vector<std::uint8_t> image = driver_image();
    rom.bytes(k_driver_image, image);
    ram.put16(0xFFF6D4, 0x1234);
    const RunResult r = run(k_init, in);
    ASSERT_EQ(r.end, End::returned);

    Cpu want = in;
    want.a[5] = k_after_image;
    want.d[0] = 0;
    EXPECT_TRUE(same_cpu(want, r.cpu));

    Lines lines = {"W16 A11200 0100"};
    add(lines, upload_traffic(image, 0xE4));
    add(lines, k_take_bus);
    for (int k = 0; k < 6; ++k) lines.push_back(fmt("V %04X 00", record(k) + 0x1F));
    add(lines, k_give_bus);
    add(lines, k_take_bus);
    lines.push_back("V 0E67 00");
    add(lines, k_give_bus);
    EXPECT_EQ(traffic(), lines);

    std::vector<std::uint8_t> z80 = image;
    z80[0x3B] = 0xE4;
    for (int k = 0; k < 6; ++k) z80[record(k) + 0x1F] = 0;
    z80[0x0E67] = 0;
    EXPECT_EQ(zram(0, k_driver_bytes), z80);
    EXPECT_EQ(zram(k_driver_bytes, 8192 - k_driver_bytes), std::vector<std::uint8_t>(8192 - k_driver_bytes, 0x77));
    EXPECT_EQ(ram.get16(0xFFF6D4), 0);
    EXPECT_EQ(g_machine.z80.halted, 1);
    EXPECT_EQ(g_machine.z80.pc, 2);
}

// The upload alone: D1's low byte is the parameter; A5 after the image.
TEST_F(SoundClient, LoadDriverWritesTheImageThenItsParameter)
{
    std::vector<std::uint8_t> image = driver_image();
    rom.bytes(k_driver_image, image);
    z80_running();
    in.d[1] = 0x1234565A;
    const RunResult r = run(k_load_driver, in);
    Cpu want = in;
    want.a[5] = k_after_image;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    EXPECT_EQ(traffic(), upload_traffic(image, 0x5A));
    image[0x3B] = 0x5A;
    EXPECT_EQ(zram(0, k_driver_bytes), image);
}

// The two entry points with a result of their own, each on its bytes only.
TEST_F(SoundClient, StopChannelsAndResetFadeClearTheirBytes)
{
    z80_running();
    std::memset(g_machine.zram + k_channel, 0xFF, 6 * k_channel_bytes);
    g_machine.zram[0x0E67] = 0x3C;
    ram.put16(0xFFF6D4, 0x8001).put16(0xFFF6D2, 0xAAAA).put16(0xFFF6D6, 0xBBBB);

    RunResult r = run(k_stop_channels, in);
    Cpu want = in;
    want.d[7] = 0x0000FFFF;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    Lines lines = k_take_bus;
    for (int k = 0; k < 6; ++k) lines.push_back(fmt("V %04X 00", record(k) + 0x1F));
    add(lines, k_give_bus);
    EXPECT_EQ(traffic(), lines);
    for (int k = 0; k < 6; ++k) {
        std::vector<std::uint8_t> rec(k_channel_bytes, 0xFF);
        rec[0x1F] = 0;
        EXPECT_EQ(zram(record(k), k_channel_bytes), rec) << k;
    }
    EXPECT_EQ(g_machine.zram[0x0E67], 0x3C);

    in.d[0] = 0xFFFFFFFF;
    r = run(k_reset_fade, in);
    want = in;
    want.d[0] = 0;
    EXPECT_TRUE(same_cpu(want, r.cpu));
    lines = k_take_bus;
    lines.push_back("V 0E67 00");
    add(lines, k_give_bus);
    EXPECT_EQ(traffic(), lines);
    EXPECT_EQ(ram.get(0xFFF6D2, 6), (std::vector<std::uint8_t>{0xAA, 0xAA, 0, 0, 0xBB, 0xBB}));
}

namespace {

// A song module and its song: SongTable entry `number` names song index 1
// of a module placed `offset` from the module base; the song's list of six
// channel entries sits at `list`.
struct SongPlant {
    std::uint16_t number;
    std::int16_t offset;
    std::uint32_t list;
    std::vector<std::uint8_t> entries;
};

constexpr std::uint32_t k_pointers = 0x1F0000;  // the module's song pointer table
constexpr std::uint32_t k_start_block = 0x1F0100;

void plant_song(RomBuilder& rom, const SongPlant& s)
{
    const std::uint32_t module = k_module_base + std::uint32_t(std::int32_t(s.offset));
    rom.put16(k_song_table + 4u * s.number, 1).put16(k_song_table + 4u * s.number + 2, std::uint16_t(s.offset));
    rom.put32(module, k_pointers).put32(module + 4, k_start_block);
    rom.bytes(k_pointers, {0x1F, 0x0F, 0xFF});  // index 0: not this song
    rom.bytes(k_pointers + 3, {std::uint8_t(s.list >> 16), std::uint8_t(s.list >> 8), std::uint8_t(s.list)});
    for (std::uint32_t i = 0; i < 16; ++i) rom.put8(k_start_block + i, std::uint8_t(0xB0 + i));
    rom.bytes(s.list, s.entries);
}

}  // namespace

// Six empty entries: every record switched off, no setup entry taken, the
// start bytes written once each in the driver's order, then the restart.
TEST_F(SoundClient, SongOfEmptyChannelsSwitchesEveryRecordOffAndRestartsTheDriver)
{
    const std::uint32_t list = 0x1F0200;
    auto prepare = [&] {
        rom.bytes(k_driver_image, driver_image());
        plant_song(rom, {3, -0x40, list, {0, 0x11, 0, 0x22, 0, 0x33, 0, 0x44, 0, 0x55, 0, 0x66}});
        z80_running();
        in.d[0] = 0xABCD0003;
    };
    prepare();
    // The records are set and the bus still held when the start bytes follow.
    RunResult r = run(k_play_song, in, stop_at(k_start_song_finish));
    ASSERT_EQ(r.end, End::address);
    EXPECT_EQ(r.cpu.a[0], list + 12);
    EXPECT_EQ(r.cpu.d[0], list + 12);
    EXPECT_EQ(r.cpu.a[3], k_setup_table);
    EXPECT_EQ(hw::port_read8(0xA11100), 0);

    SetUp();
    prepare();
    r = run(k_play_song, in);
    ASSERT_EQ(r.end, End::returned);
    Cpu want = in;
    want.d[0] = list + 12;
    want.d[1] = 0;
    want.d[7] = 0x0000FFFF;
    want.a[0] = k_start_block + 0x10;
    want.a[3] = k_setup_table;
    EXPECT_TRUE(same_cpu(want, r.cpu));

    Lines lines = k_take_bus_running;
    for (int k = 0; k < 6; ++k) {
        lines.push_back(fmt("V %04X 00", record(k) + 0x1F));
        lines.push_back(fmt("V %04X 00", record(k) + 0x3D));
    }
    // Z80 address, start block byte.
    const unsigned start_bytes[][2] = {{0x0E61, 7},   {0x0E63, 8},   {0x0E62, 9},
                                       {0x0E64, 13}, {0x0E66, 14}, {0x0E65, 15}};
    for (const auto& b : start_bytes) lines.push_back(fmt("W %04X %02X", b[0], 0xB0 + b[1]));
    add(lines, k_reset_pulse);
    EXPECT_EQ(traffic(), lines);
    for (int k = 0; k < 6; ++k) {
        std::vector<std::uint8_t> rec(k_channel_bytes, 0x77);
        rec[0x1F] = rec[0x3D] = 0;
        EXPECT_EQ(zram(record(k), k_channel_bytes), rec) << k;
    }
}

// Channels in use take the setup entries in turn, whichever records they
// are; each record gets its data's bank and window address, its entry's
// first two bytes and both flags.
TEST_F(SoundClient, ChannelsInUseTakeTheSetupEntriesInTurn)
{
    const std::vector<std::uint8_t> image = driver_image();
    rom.bytes(k_driver_image, image);
    const std::uint32_t list = 0x1F4000;
    // Channel 0: 2 data longs; 1: off; 2: 1 long; 3, 4: off; 5: 3 longs.
    std::vector<std::uint8_t> entries = {2, 0xA1, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0x99, 1, 0xA2, 9, 9, 9, 9, 0, 0, 0, 0,
                                         3, 0xA3};
    entries.resize(entries.size() + 12, 0x42);
    plant_song(rom, {1, 0x0100, list, entries});
    z80_running();
    in.d[0] = 0x00000001;
    const RunResult r = run(k_play_song, in);
    ASSERT_EQ(r.end, End::returned);
    EXPECT_EQ(r.cpu.d[0], list + entries.size());
    EXPECT_EQ(r.cpu.d[1], 12u);
    EXPECT_EQ(r.cpu.a[3], k_setup_table + 9);

    struct Want {
        int channel;
        std::uint32_t entry;  // its address in ROM
        int setup;            // its setup entry, -1 none
    } wants[] = {{0, list, 0}, {1, list + 10, -1}, {2, list + 12, 1},
                 {3, list + 18, -1}, {4, list + 20, -1}, {5, list + 22, 2}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.channel);
        std::vector<std::uint8_t> rec(k_channel_bytes, 0x77);
        if (w.setup < 0) {
            rec[0x1F] = rec[0x3D] = 0x00;
        } else {
            const std::uint32_t data = w.entry + 2, setup = k_setup_table + 3u * std::uint32_t(w.setup);
            rec[0x1F] = rec[0x3D] = 0xFF;
            rec[0x2D] = std::uint8_t(data >> 15);
            rec[0x2E] = std::uint8_t((data | 0x8000) >> 8);
            rec[0x2F] = std::uint8_t(data);
            rec[0x2B] = rom.get8(w.entry);
            rec[0x29] = rom.get8(w.entry + 1);
            rec[0x2A] = image[setup - k_driver_image];
            rec[0x20] = image[setup - k_driver_image + 1];
            rec[0x21] = image[setup - k_driver_image + 2];
        }
        EXPECT_EQ(zram(record(w.channel), k_channel_bytes), rec);
    }
    // $1F4002: bank $3E, window $C002.
    EXPECT_EQ(zram(record(0) + 0x2D, 3), (std::vector<std::uint8_t>{0x3E, 0xC0, 0x02}));
}

namespace {

// Effects 1-4 of a synthetic effect table: slot offset, request priority,
// then the slot's six bytes (its priority byte, hold and request data).
void plant_sfx(RomBuilder& rom)
{
    rom.bytes(k_sfx_table, {0, 5, 5, 2, 0x11, 0x22, 0x33, 0x44});
    rom.bytes(k_sfx_table + 8, {6, 4, 4, 1, 0xA1, 0xA2, 0xA3, 0xA4});
    rom.bytes(k_sfx_table + 16, {30, 7, 9, 3, 0x00, 0x00, 0x00, 0x01});
    rom.bytes(k_sfx_table + 24, {12, 5, 5, 3, 0xC1, 0xC2, 0xC3, 0xC4});
    rom.bytes(k_sfx_table + 32, {12, 4, 4, 0, 0xD1, 0xD2, 0xD3, 0xD4});
}

}  // namespace

// A request takes its slot when its priority is at least the slot's, sent
// or not, and D0 comes back as its priority; effect 0 (and any number that
// is negative less 1) changes only D0.w.
TEST_F(SoundClient, PlaySfxTakesItsSlotUnlessTheSlotHoldsAHigherPriority)
{
    struct Case {
        const char* what;
        std::uint32_t d0, want_d0;
        int k;  // the slot the effect names, and its state before
        std::uint8_t priority, hold;
        std::uint32_t data;
        bool taken;
        std::vector<std::uint8_t> after;
    } cases[] = {
        {"effect 0", 0x12340000, 0x1234FFFF, 0, 0, 0, 0, false, {}},
        {"number $8001", 0x00008001, 0x00008000, 0, 0, 0, 0, false, {}},
        {"free slot", 0xABCD0002, 4, 1, 0, 0, 0, true, {4, 1, 0xA1, 0xA2, 0xA3, 0xA4}},
        {"equal, pending", 0xABCD0001, 5, 0, 5, 1, 0xDEADBEEF, true, {5, 2, 0x11, 0x22, 0x33, 0x44}},
        {"equal, sent", 0x00000001, 5, 0, 5, 0, 0, true, {5, 2, 0x11, 0x22, 0x33, 0x44}},
        {"lower by 1", 0xABCD0001, 5, 0, 6, 1, 0xDEADBEEF, false, {}},
        {"higher, priority byte apart", 0x00000003, 7, 5, 6, 9, 0, true, {9, 3, 0, 0, 0, 1}},
        {"lower than that byte", 0x00000003, 7, 5, 9, 3, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        plant_sfx(rom);
        for (int k = 0; k < 6; ++k)
            put_slot(k, std::uint8_t(0x40 + k), std::uint8_t(k), 0xC0DE0000u + std::uint32_t(k));
        put_slot(c.k, c.priority, c.hold, c.data);
        std::vector<std::vector<std::uint8_t>> want;
        for (int k = 0; k < 6; ++k) want.push_back(slot(k));
        if (c.taken) want[std::size_t(c.k)] = c.after;
        in.d[0] = c.d0;
        const RunResult r = run(k_play_sfx, in);
        Cpu cpu = in;
        cpu.d[0] = c.want_d0;
        EXPECT_TRUE(same_cpu(cpu, r.cpu));
        for (int k = 0; k < 6; ++k) EXPECT_EQ(slot(k), want[std::size_t(k)]) << k;
        EXPECT_TRUE(port_trace().empty());
    }
}

// One request through its life, one send a (full-path) V-int: sent whole to
// its mailbox slot on the first, then held for its hold count of sends,
// during which a lower request is dropped, and freed on the fourth after
// the send. Slots without a request are freed on each send; the mailbox is
// written only for a request.
TEST_F(SoundClient, SentRequestHoldsItsSlotForItsHoldCount)
{
    plant_sfx(rom);
    z80_running();
    put_slot(0, 3, 0, 0);  // held, hold spent: freed on the first send
    in.d[0] = 4;           // slot 2: priority 5, hold 3
    run(k_play_sfx, in);
    ASSERT_EQ(slot(2), (std::vector<std::uint8_t>{5, 3, 0xC1, 0xC2, 0xC3, 0xC4}));

    run(k_send_sfx, in);
    const std::uint8_t sent[] = {5, 3, 0xC1, 0xC2, 0xC3, 0xC4};
    Lines lines = k_take_bus;
    for (unsigned i = 0; i < 6; ++i) lines.push_back(fmt("V %04X %02X", k_mailbox + 12 + i, sent[i]));
    add(lines, k_give_bus);
    EXPECT_EQ(traffic(), lines);
    std::vector<std::uint8_t> box(36, 0x77);
    std::copy(sent, sent + 6, box.begin() + 12);
    EXPECT_EQ(zram(k_mailbox, 36), box);
    EXPECT_EQ(slot(2), (std::vector<std::uint8_t>{5, 3, 0, 0, 0, 0}));
    EXPECT_EQ(slot(0), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0}));

    const std::uint8_t holds[] = {2, 1, 0};
    for (std::uint8_t hold : holds) {
        run(k_send_sfx, in);
        EXPECT_EQ(traffic(), (Lines{"W16 A11100 0100", "R8 A11100 00", "W16 A11100 0000"}));
        EXPECT_EQ(slot(2), (std::vector<std::uint8_t>{5, hold, 0, 0, 0, 0})) << int(hold);
    }
    in.d[0] = 5;  // priority 4, same slot
    run(k_play_sfx, in);
    EXPECT_EQ(slot(2), (std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0}));

    run(k_send_sfx, in);
    EXPECT_EQ(slot(2), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0}));
    run(k_play_sfx, in);
    EXPECT_EQ(slot(2), (std::vector<std::uint8_t>{4, 0, 0xD1, 0xD2, 0xD3, 0xD4}));
    EXPECT_EQ(zram(k_mailbox, 36), box);
}
