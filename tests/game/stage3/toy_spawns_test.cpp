// The toy spawn stubs, every one from its table row: the script or operand
// address it names, the block count its spawner takes, and that its
// caller gets control back with the stack as it was; a short pool.
#include <gtest/gtest.h>

#include <iterator>

#include "qz_routines.h"
#include "runtime/flow.h"
#include "tests/game/stage2/pool_kit.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

// How each stub is expected to behave: enemy stubs take 4 pool blocks while ring and chain stubs
// take 5 (see blocks_of), and only chain stubs read operands planted behind their call.
enum Shape { enemy, ring, chain };

// name labels the trace and entry is the address the caller routine calls. For enemy and ring
// rows, data is the address expected in A2 and at A4+42 afterwards. For chain rows it is the start
// of the 10 operand bytes that plant_operands writes.
struct Row {
    const char* name;
    std::uint32_t entry, data;
    Shape shape;
};

// Rows are sorted by entry, which the table test enforces. In every row, data lies a fixed
// distance past entry, set by shape: 12 bytes for enemy (0x038AF8 to 0x038B04), 16 for ring
// (0x039018 to 0x039028) and 4 for chain (0x0398BA to 0x0398BE).
const Row k_rows[] = {
    {"ToyFigure_SpawnB", 0x038AF8, 0x038B04, enemy},
    {"ToyFigure_SpawnC", 0x038B80, 0x038B8C, enemy},
    {"ToyFigure_SpawnRandCharge", 0x038B9E, 0x038BAA, enemy},
    {"ToyFigure_SpawnD", 0x038BBC, 0x038BC8, enemy},
    {"ToyFigure_SpawnE", 0x038BDA, 0x038BE6, enemy},
    {"ToyFigure_SpawnStopHop", 0x038C1A, 0x038C26, enemy},
    {"ToyFigure_SpawnCharging", 0x038C86, 0x038C92, enemy},
    {"ToyFigure_Spawn", 0x038CA4, 0x038CB0, enemy},
    {"ToyFigure_SpawnF", 0x038CF4, 0x038D00, enemy},
    {"ToyFigure_SpawnG", 0x038D48, 0x038D54, enemy},
    {"ToyRing_SpawnBigB", 0x039018, 0x039028, ring},
    {"ToyRing_SpawnBig", 0x03904E, 0x03905E, ring},
    {"ToyRing_SpawnRandom", 0x039176, 0x039186, ring},
    {"ToyRing_SpawnSixB", 0x0391AA, 0x0391BA, ring},
    {"ToyRing_SpawnSix", 0x0391E4, 0x0391F4, ring},
    {"ToyRing_SpawnRandomAlt", 0x03925C, 0x03926C, ring},
    {"ToyRing_SpawnSixC", 0x039290, 0x0392A0, ring},
    {"ToyChain_Spawn10A", 0x03969E, 0x0396AA, enemy},
    {"ToyChain_Spawn10B", 0x0396C2, 0x0396CE, enemy},
    {"ToyChain_Spawn10C", 0x0396E6, 0x0396F2, enemy},
    {"ToyChain_Spawn10D", 0x03970A, 0x039716, enemy},
    {"ToyChain_Spawn10E", 0x03972E, 0x03973A, enemy},
    {"ToyChain_Spawn7C", 0x039776, 0x039782, enemy},
    {"ToyChain_Spawn5", 0x03979A, 0x0397A6, enemy},
    {"ToyChain_Spawn6", 0x0397BE, 0x0397CA, enemy},
    {"ToyChain_Spawn7", 0x0397E2, 0x0397EE, enemy},
    {"ToyChain_Spawn8", 0x039806, 0x039812, enemy},
    {"ToyChain_Spawn5B", 0x03982A, 0x039836, enemy},
    {"ToyChain_Spawn6B", 0x03984E, 0x03985A, enemy},
    {"ToyChain_Spawn7B", 0x039872, 0x03987E, enemy},
    {"ToyChain_Spawn8B", 0x039896, 0x0398A2, enemy},
    {"ToyChain_MakeChild5", 0x0398BA, 0x0398BE, chain},
    {"ToyChain_MakeChild6", 0x0398DC, 0x0398E0, chain},
    {"ToyChain_MakeChild7", 0x0398FE, 0x039902, chain},
    {"ToyChain_MakeChild8", 0x039920, 0x039924, chain},
    {"ToyChain_MakeChild5B", 0x039942, 0x039946, chain},
    {"ToyChain_MakeChild6B", 0x039964, 0x039968, chain},
    {"ToyChain_MakeChild7B", 0x039986, 0x03998A, chain},
    {"ToyChain_MakeChild8B", 0x0399A6, 0x0399AA, chain},
    {"ToyChain_MakeChild10B", 0x0399C6, 0x0399CA, chain},
    {"ToyChain_MakeChild10", 0x039A06, 0x039A0A, chain},
    {"ToyChain_MakeChild7C", 0x039A66, 0x039A6A, chain},
    {"ToyChain_MakeChild5C", 0x039A88, 0x039A8C, chain},
    {"ToyChain_SpawnDropIn12", 0x039B78, 0x039B84, enemy},
    {"ToyChain_SpawnDropIn9", 0x039BA0, 0x039BAC, enemy},
    {"ToyChain_MakeDropIn12B", 0x039BC6, 0x039BCA, chain},
    {"ToyChain_MakeDropIn12", 0x039BD4, 0x039BD8, chain},
    {"ToyChain_MakeDropIn9", 0x039BE2, 0x039BE6, chain},
    {"Enemy_GiftBox_SpawnStay10C", 0x039C44, 0x039C50, enemy},
    {"Enemy_GiftBox_SpawnRoamWide10", 0x039CAC, 0x039CB8, enemy},
    {"Enemy_GiftBox_SpawnStay10A", 0x039D0C, 0x039D18, enemy},
    {"Enemy_GiftBox_SpawnStay1Bursts", 0x039D6C, 0x039D78, enemy},
    {"Enemy_GiftBox_SpawnRoam1", 0x039E3A, 0x039E46, enemy},
    {"Enemy_GiftBox_SpawnRoam1HopFast", 0x039E98, 0x039EA4, enemy},
    {"Enemy_GiftBox_SpawnStay1", 0x039F56, 0x039F62, enemy},
    {"Enemy_GiftBox_SpawnStay10B", 0x039FB6, 0x039FC2, enemy},
    {"Enemy_GiftBox_SpawnRoam4A", 0x03A016, 0x03A022, enemy},
    {"Enemy_GiftBox_SpawnRoamRandom", 0x03A070, 0x03A07C, enemy},
    {"Enemy_GiftBox_SpawnStay8A", 0x03A156, 0x03A162, enemy},
    {"Enemy_GiftBox_SpawnStay8B", 0x03A1B0, 0x03A1BC, enemy},
    {"Enemy_GiftBox_SpawnRoam4B", 0x03A20A, 0x03A216, enemy},
    {"ToyChain_MakeBox10A", 0x03A2C0, 0x03A2C4, chain},
    {"ToyChain_MakeBox1", 0x03A2E6, 0x03A2EA, chain},
    {"ToyChain_MakeBox10B", 0x03A300, 0x03A304, chain},
    {"ToyChain_MakeBox10C", 0x03A326, 0x03A32A, chain},
    {"ToyChain_MakeBox10Wide", 0x03A34C, 0x03A350, chain},
    {"ToyChain_MakeBox10D", 0x03A372, 0x03A376, chain},
    {"ToyChain_MakeBox4", 0x03A398, 0x03A39C, chain},
    {"ToyChain_MakeBox4B", 0x03A3BE, 0x03A3C2, chain},
    {"ToyChain_MakeBox4C", 0x03A3E4, 0x03A3E8, chain},
    {"ToyChain_MakeBox5", 0x03A40A, 0x03A40E, chain},
    {"ToyChain_MakeBox6", 0x03A430, 0x03A434, chain},
    {"ToyChain_MakeBox8", 0x03A456, 0x03A45A, chain},
    {"Enemy_PropToy_SpawnChainRandom", 0x03A5BA, 0x03A5C6, enemy},
    {"Enemy_PropToy_SpawnFlyBy", 0x03A69A, 0x03A6A6, enemy},
    {"Enemy_PropToy_SpawnChainHover", 0x03A6D6, 0x03A6E2, enemy},
    {"ToyChain_MakeHanging6", 0x03A73E, 0x03A742, chain},
    {"Enemy_PropToy_SpawnChain10", 0x03A76C, 0x03A778, enemy},
    {"ToyChain_MakeHanging10", 0x03A7C8, 0x03A7CC, chain},
    {"Enemy_PropToy_SpawnChainWaypoints", 0x03A812, 0x03A81E, enemy},
    {"ToyChain_MakeHanging10B", 0x03A894, 0x03A898, chain},
    {"ToyFigure_SpawnWithDrop", 0x03A91C, 0x03A928, enemy},
    {"ToyFigure_SpawnShed", 0x03A952, 0x03A95E, enemy},
    {"Enemy_PropToy_SpawnChain8Right", 0x03A9A8, 0x03A9B4, enemy},
    {"Enemy_PropToy_SpawnChain8Left", 0x03AA1A, 0x03AA26, enemy},
    {"Enemy_PropToy_SpawnChain6Right", 0x03AA88, 0x03AA94, enemy},
    {"Enemy_PropToy_SpawnChain4Right", 0x03AB1E, 0x03AB2A, enemy},
    {"Enemy_PropToy_SpawnTwinChain8", 0x03AB7C, 0x03AB88, enemy},
    {"Enemy_PropToy_SpawnChain5RightC", 0x03ABE2, 0x03ABEE, enemy},
    {"Enemy_PropToy_SpawnChain5Right", 0x03AC62, 0x03AC6E, enemy},
    {"Enemy_PropToy_SpawnChain5RightB", 0x03AC82, 0x03AC8E, enemy},
    {"Enemy_PropToy_SpawnChain5Left", 0x03ACA2, 0x03ACAE, enemy},
    {"Enemy_PropToy_SpawnChain5LeftB", 0x03ACBE, 0x03ACCA, enemy},
    {"Enemy_PropToy_SpawnTwinChain6", 0x03ADBA, 0x03ADC6, enemy},
    {"Enemy_PropToy_SpawnTwinChain10", 0x03AE46, 0x03AE52, enemy},
    {"ToyChain_MakeHanging5E", 0x03AEBA, 0x03AEBE, chain},
    {"ToyChain_MakeHanging8", 0x03AEEA, 0x03AEEE, chain},
    {"ToyChain_MakeHanging6B", 0x03AF1A, 0x03AF1E, chain},
    {"ToyChain_MakeHanging4", 0x03AF4A, 0x03AF4E, chain},
    {"ToyChain_MakeHanging8B", 0x03AF78, 0x03AF7C, chain},
    {"ToyChain_MakeHanging5A", 0x03AFA8, 0x03AFAC, chain},
    {"ToyChain_MakeHanging5B", 0x03AFD8, 0x03AFDC, chain},
    {"ToyChain_MakeHanging5C", 0x03B004, 0x03B008, chain},
    {"ToyChain_MakeHanging5D", 0x03B034, 0x03B038, chain},
    {"ToyChain_MakeHanging6C", 0x03B064, 0x03B068, chain},
    {"ToyChain_MakeHanging6D", 0x03B092, 0x03B096, chain},
    {"ToyChain_MakeHanging10C", 0x03B0C0, 0x03B0C4, chain},
    {"ToyChain_MakeHanging10D", 0x03B0EE, 0x03B0F2, chain},
};

// Matches the address of T_ToyStubCaller below, so each run starts in that routine rather than in
// the stub itself.
constexpr std::uint32_t k_caller = 0x050300;
// A chain's parameter record (all zero) and script, named by the operands.
constexpr std::uint32_t k_params = 0x060000, k_chain_script = 0x060100;
// Only the script operand is checked afterwards; this word and k_params just fill their slots, so
// a chain stub has all 10 operand bytes to skip.
constexpr std::uint16_t k_links = 3;

// Stub address for the caller routine to call; from_caller sets it before every run.
std::uint32_t g_target;
// Raised only once the call to the stub has come back into the caller routine; pool clears it so a
// true left from the previous row can't pass.
bool g_after;

class ToySpawns : public GameTest {
protected:
    // Prepares the pool through flight_pool so the free count at k_free_count starts at `free`,
    // and resets g_after for the coming run.
    void pool(int free)
    {
        flight_pool(ram, free);
        g_after = false;
    }
    // The operands a chain-making stub's call is followed by.
    void plant_operands(const Row& r)
    {
        // Layout: word k_links at data, long k_params at data+2, long k_chain_script at data+6,
        // ending at data+10, where A2 is expected after a chain stub. Enemy and ring rows keep
        // whatever the ROM image holds there.
        if (r.shape == chain) rom.put16(r.data, k_links).put32(r.data + 2, k_params).put32(r.data + 6, k_chain_script);
    }
    // Marker registers. D0 must come back 0 on success. The low words of D4 (0x0064) and D5
    // (0xFFF0) should land in an enemy or ring actor at +62 and +66 and be zeroed for a chain. A2
    // must be replaced by the stub.
    static Cpu caller()
    {
        Cpu in;
        in.d[0] = 0xD0D0D0D0;
        in.d[4] = 0xD4D40064;
        in.d[5] = 0xD5D5FFF0;
        in.d[7] = 0xD7D7D7D7;
        in.a[2] = 0xA2A2A2A2;
        return in;
    }
    // Runs from the native caller rather than the stub, so the stub is reached by a real call with
    // a return address on the stack. The tests then compare A7 with a default Cpu's to show the
    // stack came back balanced.
    RunResult from_caller(const Row& r)
    {
        g_target = r.entry;
        return run(k_caller, caller());
    }
    // Reads the pool's free-count byte, which the spawner lowers by the blocks it takes.
    std::uint8_t free_blocks() const { return ram.get8(k_free_count); }
};

// With pool(8) this leaves 4 free after an enemy and 3 after a ring or chain; with pool(4) only an
// enemy fits.
int blocks_of(Shape s) { return s == enemy ? 4 : 5; }

}  // namespace

// Calls the stub and then sets g_after. A true g_after therefore shows the stub returned past its
// own call site, including chain stubs whose operands sit behind their call.
QZ_ROUTINE(0x050300, T_ToyStubCaller, ())
{
    qz::flow::call(g_target);
    g_after = true;
}

TEST(ToySpawnTable, HoldsEveryStubOnceInRomOrder)
{
    // One row per stub; adding or dropping a stub must change this count.
    EXPECT_EQ(std::size(k_rows), 108u);
    // Strictly increasing entries also rule out a row listed twice.
    for (std::size_t k = 1; k < std::size(k_rows); ++k) EXPECT_LT(k_rows[k - 1].entry, k_rows[k].entry);
}

// Enemy and ring stubs hand the script behind them to the spawner (the ring
// stubs with D7.w = 5, so five blocks go); a chain-making stub's spawn reads its operands
// right behind the call and returns past the stub to its caller.
TEST_F(ToySpawns, EveryStubStartsItsActorFromTheDataBehindIt)
{
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        // SetUp is called by hand each iteration so memory left by one row's run doesn't feed the
        // next.
        SetUp();
        // Eight blocks are enough for any shape, so every row must succeed here.
        pool(8);
        plant_operands(r);
        const RunResult res = from_caller(r);
        EXPECT_TRUE(g_after);
        EXPECT_EQ(res.end, End::returned);
        // The stub must pop exactly what it pushed, so that the caller's return address is found
        // again.
        EXPECT_EQ(res.cpu.a[7], Cpu{}.a[7]);
        EXPECT_EQ(res.cpu.d[0], 0u);
        EXPECT_EQ(free_blocks(), 8 - blocks_of(r.shape));
        // Whatever the shape, the new actor's block is blk(20).
        EXPECT_EQ(res.cpu.a[6], blk(20));
        EXPECT_EQ(ram.get32(blk(20)), 0x0007D2u);  // the script interpreter
        if (r.shape == chain) {
            // Past the three operands: 2 + 4 + 4 = 10 bytes.
            EXPECT_EQ(res.cpu.a[2], r.data + 10);
            // The chain actor's script comes from the operand, not from the bytes behind the stub.
            EXPECT_EQ(ram.get32(res.cpu.a[4] + 42), k_chain_script);
            EXPECT_EQ(ram.get16(blk(20) + 4), 0);  // a chain is in no list
            // The marker values in D4 and D5 are cleared rather than copied into the chain.
            EXPECT_EQ(res.cpu.d[4], 0u);
            EXPECT_EQ(res.cpu.d[5], 0u);
        } else {
            // For enemy and ring stubs, the script is the data right behind the stub, both left in
            // A2 and stored at A4+42.
            EXPECT_EQ(res.cpu.a[2], r.data);
            EXPECT_EQ(ram.get32(res.cpu.a[4] + 42), r.data);
            EXPECT_EQ(ram.get16(blk(20) + 88), 10);
            // The low words of the caller's D4 and D5 become the actor's words at +62 and +66; the
            // high-word markers are dropped.
            EXPECT_EQ(ram.get16(blk(20) + 62), 0x0064);
            EXPECT_EQ(ram.get16(blk(20) + 66), 0xFFF0);
        }
    }
}

// Four free blocks start an enemy but neither a ring nor a chain: those
// take nothing and answer a nonzero D0 to the stub's caller.
TEST_F(ToySpawns, FourFreeBlocksServeOnlyTheEnemyStubs)
{
    for (const Row& r : k_rows) {
        SCOPED_TRACE(r.name);
        SetUp();
        // Four blocks: exactly the enemy's need, one short of a ring or chain.
        pool(4);
        plant_operands(r);
        const RunResult res = from_caller(r);
        // Even a failed spawn hands control back to the caller with the stack balanced.
        EXPECT_TRUE(g_after);
        EXPECT_EQ(res.cpu.a[7], Cpu{}.a[7]);
        const bool fits = r.shape == enemy;
        // D0 is zero exactly when the spawn fit.
        EXPECT_EQ(res.cpu.d[0] == 0, fits);
        // A failed ring or chain spawn takes no block at all, rather than part of its five.
        EXPECT_EQ(free_blocks(), fits ? 0 : 4);
    }
}
