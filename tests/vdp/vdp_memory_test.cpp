// Stores into VRAM, the sprite-table cache, CRAM and VSRAM; geometry.
#include "tests/vdp/vdp_fixture.h"

using namespace vdptest;

namespace {

// kvdp_init zeroes the record, yet R15 (auto-increment) comes back as 2, not 0.
TEST_F(Vdp, InitClearsRecordAndSetsAutoIncrement) {
    v->vram[100] = 1;
    v->cram[3] = 7;
    v->regs[15] = 0;
    kvdp_init(v);
    EXPECT_EQ(v->vram[100], 0);
    EXPECT_EQ(v->cram[3], 0);
    EXPECT_EQ(v->regs[1], 0);
    EXPECT_EQ(v->regs[15], 2);
}

TEST_F(Vdp, VramWordStoreByteOrder) {
    // At an odd address the pair is written low byte first ($34 at $0100, $12 at $0101); at an
    // even address high byte first.
    kvdp_store_vram_word(v, 0x0101, 0x1234);
    EXPECT_EQ(v->vram[0x0100], 0x34);
    EXPECT_EQ(v->vram[0x0101], 0x12);
    kvdp_store_vram_word(v, 0x0200, 0xABCD);
    EXPECT_EQ(v->vram[0x0200], 0xAB);
    EXPECT_EQ(v->vram[0x0201], 0xCD);
    // The address is taken with 16 bits.
    kvdp_store_vram_word(v, 0x1FFFE, 0x5566);
    EXPECT_EQ(v->vram[0xFFFE], 0x55);
    EXPECT_EQ(v->vram[0xFFFF], 0x66);
}

// The table base is R5 × $200: $7E gives $FC00, and in H40 the cache spans $400 bytes, so $FFFE
// lands at index $3FE; $7F in H32 gives $FE00 with $200 bytes, so $FC00 lies below it.
TEST_F(Vdp, SpriteTableCacheFollowsStoresInsideTheTable) {
    struct Case {
        int r5;
        bool h40;
        std::uint32_t address;
        int cache_index; // -1: not in the table
    };
    const Case cases[] = {
        {0x7E, true, 0xFC00, 0x000},  {0x7E, true, 0xFE00, 0x200},
        {0x7E, true, 0xFFFE, 0x3FE},  {0x7E, true, 0xFBFE, -1},
        {0x7F, false, 0xFE00, 0x000}, {0x7F, false, 0xFFFE, 0x1FE},
        {0x7F, false, 0xFC00, -1},    {0x7C, true, 0xF800, 0x000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "R5 " << c.r5 << " address " << c.address);
        kvdp_init(v);
        v->regs[5] = static_cast<std::uint8_t>(c.r5);
        v->regs[12] = c.h40 ? 1 : 0;
        kvdp_store_vram_word(v, c.address, 0xA1B2);
        int hits = 0;
        // Counting non-zero bytes in the cache that kvdp_init left zero checks that exactly the
        // two bytes of the word were cached.
        for (int i = 0; i < 1024; ++i) hits += v->sat_cache[i] != 0;
        if (c.cache_index < 0) {
            EXPECT_EQ(hits, 0);
        } else {
            EXPECT_EQ(hits, 2);
            EXPECT_EQ(v->sat_cache[c.cache_index], 0xA1);
            EXPECT_EQ(v->sat_cache[c.cache_index + 1], 0xB2);
        }
    }
}

// The cache keeps its bytes when R5 changes; kvdp_sat_byte indexes from the current base: with $7C
// in H40 (from SetUp), $F801 is index 1, and $FC01 lies past the $400-byte table.
TEST_F(Vdp, CacheIsNotRefilledWhenTheTableMoves) {
    v->regs[5] = 0x7E;
    kvdp_store_vram_word(v, 0xFC00, 0x1111);
    v->regs[5] = 0x7C;
    EXPECT_EQ(v->sat_cache[0], 0x11);
    kvdp_sat_byte(v, 0xF801, 0x22);
    EXPECT_EQ(v->sat_cache[1], 0x22);
    kvdp_sat_byte(v, 0xFC01, 0x33); // no longer in the table
    EXPECT_EQ(v->sat_cache[1], 0x22);
}

TEST_F(Vdp, CramStoreMasksAndCallsHook) {
    struct Seen {
        int calls = 0, index = -1;
        std::uint16_t value = 0;
    } seen;
    v->cram_hook = [](void* u, int index, std::uint16_t value) {
        auto* s = static_cast<Seen*>(u);
        s->calls++;
        s->index = index;
        s->value = value;
    };
    v->cram_hook_user = &seen;
    // Byte address $7E is entry 63; each colour keeps only bits $0EEE, and the hook sees the
    // masked value.
    kvdp_store_cram(v, 0x7E, 0xFFFF);
    EXPECT_EQ(v->cram[63], 0x0EEE);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.index, 63);
    EXPECT_EQ(seen.value, 0x0EEE);
    // Address $82 is entry 65, taken modulo 64.
    kvdp_store_cram(v, 0x82, 0x0246); // index wraps to 1
    EXPECT_EQ(v->cram[1], 0x0246);
    EXPECT_EQ(seen.index, 1);
    v->cram_hook = nullptr;
    // With no hook the store still happens and the call count stays at 2.
    kvdp_store_cram(v, 0, 0x0E00);
    EXPECT_EQ(v->cram[0], 0x0E00);
    EXPECT_EQ(seen.calls, 2);
}

TEST_F(Vdp, VsramStoreBoundsAndMask) {
    // Address 78 is entry 39, the last of 40; values keep 11 bits.
    kvdp_store_vsram(v, 78, 0xFFFF);
    EXPECT_EQ(v->vsram[39], 0x07FF);
    kvdp_store_vsram(v, 2, 0x0123);
    EXPECT_EQ(v->vsram[1], 0x0123);
    KVDP before = *v;
    // Addresses 80 and $FFFE fall past the 40 entries and are dropped, not wrapped, so the whole
    // state stays byte for byte as copied.
    kvdp_store_vsram(v, 80, 0x0555);
    kvdp_store_vsram(v, 0xFFFE, 0x0555);
    EXPECT_EQ(std::memcmp(&before, v, k_kvdp_state_bytes), 0);
}

// R12 bit 0 gives 320 pixels, R1 $4C gives 240 lines, and R12 $06 (interlace mode 2) doubles the
// height; with no wide columns the active width is the screen width.
TEST_F(Vdp, Geometry) {
    struct Case {
        std::uint8_t r1, r12;
        int width, height, dbl;
    };
    const Case cases[] = {
        {0x44, 0x00, 256, 224, 0}, {0x4C, 0x01, 320, 240, 0}, {0x44, 0x07, 320, 448, 1},
        {0x4C, 0x06, 256, 480, 1}, {0x44, 0x03, 320, 224, 0}, // interlace mode 1 is not doubled
    };
    for (const Case& c : cases) {
        v->regs[1] = c.r1;
        v->regs[12] = c.r12;
        EXPECT_EQ(kvdp_screen_width(v), c.width);
        EXPECT_EQ(kvdp_output_height(v), c.height);
        EXPECT_EQ(kvdp_interlace_double(v), c.dbl);
        EXPECT_EQ(kvdp_active_width(v), c.width);
    }
}

} // namespace
