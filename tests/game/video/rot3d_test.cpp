// The 3D kit over a planted sine table: the matrix against the rotation it
// stands for, the angle bits it ignores, vertices rotated and translated,
// and the projection with its zero depth and its division overflow.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qz_routines.h"
#include "tests/support/game_kit.h"
#include "tests/support/rom_plants.h"

using namespace vt::test;

namespace {

// The record holds angle words at +0, +4, +8, translation longs at +12, +16, +20, and a 3x3 word
// matrix at +24 with rows 6 bytes apart. The vertex is three words, x, y and z.
constexpr std::uint32_t k_rec = 0x00FF8100, k_vertex = 0x00FF8200;
constexpr std::uint32_t k_build = 0x0154A6, k_transform = 0x01543E, k_project = 0x0153CE;

class Rot3DTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Every build reads this table, so it is planted before any test runs.
        plant_sine_table(rom);
    }
    RunResult build(std::uint16_t a, std::uint16_t b, std::uint16_t c)
    {
        ram.put16(k_rec, a).put16(k_rec + 4, b).put16(k_rec + 8, c);
        Cpu in;
        in.a[0] = k_rec;
        return run(k_build, in);
    }
    // Matrix entries are signed words, read at row*6 + col*2 past +24.
    int m(int row, int col) const { return s16(ram.get16(k_rec + 24 + 6 * std::uint32_t(row) + 2 * std::uint32_t(col))); }
    void set_matrix(const int (&w)[3][3])
    {
        for (std::uint32_t r = 0; r < 3; ++r)
            for (std::uint32_t c = 0; c < 3; ++c) ram.put16(k_rec + 24 + 6 * r + 2 * c, std::uint16_t(w[r][c]));
    }
    // D0's high word 0xAAAA shows whether the entry overwrites D0.
    RunResult point(std::uint32_t entry, int x, int y, int z, std::int32_t tx = 0, std::int32_t ty = 0,
                    std::int32_t tz = 0)
    {
        ram.put16(k_vertex, std::uint16_t(x)).put16(k_vertex + 2, std::uint16_t(y)).put16(k_vertex + 4, std::uint16_t(z));
        ram.put32(k_rec + 12, std::uint32_t(tx)).put32(k_rec + 16, std::uint32_t(ty)).put32(k_rec + 20, std::uint32_t(tz));
        Cpu in;
        in.d[0] = 0xAAAA0000, in.a[0] = k_rec, in.a[1] = k_vertex;
        return run(entry, in);
    }
};

}  // namespace

TEST_F(Rot3DTest, ZeroAnglesGiveTheIdentity)
{
    const RunResult r = build(0, 0, 0);
    // 32767 is the table's full scale, so a zero angle gives cos 32767 and sin 0.
    const int want[3][3] = {{32767, 0, 0}, {0, 32767, 0}, {0, 0, 32767}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), want[i][j]) << i << j;
    EXPECT_EQ(r.cpu.a[3], 0x00059B22u);
    EXPECT_EQ(r.cpu.a[4], 0x00059C22u);
    EXPECT_EQ(r.cpu.a[2], 32767u);
    EXPECT_EQ(r.cpu.d[0] & 0xFFFF, 32767u);
}

// The matrix is the rotation of its three angles (1,024 units a turn) at
// the table's scale.
TEST_F(Rot3DTest, MatrixIsTheRotationOfItsAngles)
{
    // 1024 units make a turn, so 0x0100 is a quarter turn. The last two rows mix all three angles.
    const std::uint16_t angles[][3] = {{0x0100, 0, 0}, {0, 0x0100, 0}, {0, 0, 0x0100},
                                       {0x0040, 0x0080, 0x00C0}, {0x0322, 0x01F6, 0x02AA}};
    for (const auto& g : angles) {
        SCOPED_TRACE(std::to_string(g[0]) + " " + std::to_string(g[1]) + " " + std::to_string(g[2]));
        const RunResult r = build(g[0], g[1], g[2]);
        const double tau = 2 * std::acos(-1.0);
        const double a = tau * g[0] / 1024, b = tau * g[1] / 1024, c = tau * g[2] / 1024;
        const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c),
                     cc = std::cos(c);
        const double want[3][3] = {{ca * cb, sa * sc - ca * sb * cc, ca * sb * sc + sa * cc},
                                   {sb, cb * cc, -cb * sc},
                                   {-sa * cb, sa * sb * cc + ca * sc, ca * cc - sa * sb * sc}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m(i, j), 32767 * want[i][j], 4.0) << i << j;
        // D3's low word is left holding row 2, column 1 of the matrix.
        EXPECT_EQ(r.cpu.d[3] & 0xFFFF, std::uint32_t(std::uint16_t(m(2, 1))));
    }
}

TEST_F(Rot3DTest, AngleBitsOutsideOneToNineAreIgnored)
{
    build(0x0123, 0x0246, 0x0389);
    int first[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) first[i][j] = m(i, j);
    // 0x0123 ^ 0xFC01 = 0xFD22, which changes bits 0 and 10-15 but keeps bits 1-9, so the matrix
    // must not change.
    for (const std::uint16_t noise : {0x0001, 0xFC00, 0xFC01}) {
        SCOPED_TRACE(noise);
        build(0x0123 ^ noise, 0x0246 ^ noise, 0x0389 ^ noise);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_EQ(m(i, j), first[i][j]) << i << j;
    }
}

TEST_F(Rot3DTest, TransformRotatesThenTranslates)
{
    // A zero vertex adds nothing: the translation alone, D0's low word 0.
    RunResult r = point(k_transform, 0, 0, 0, 5 << 15, -3 << 15, 0x12345678);
    // The translation's value shifted right 15 lands in each output's low word: 5<<15 gives 5,
    // -3<<15 gives 0xFFFD, and 0x12345678 gives 0x2468.
    EXPECT_EQ(r.cpu.d[4] & 0xFFFF, 5u);
    EXPECT_EQ(r.cpu.d[5] & 0xFFFF, 0xFFFDu);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, std::uint32_t((0x12345678u >> 15) & 0xFFFF));
    EXPECT_EQ(r.cpu.d[0], 0xAAAA0000u);
    // A1 is left just past the vertex's three words.
    EXPECT_EQ(r.cpu.a[1], k_vertex + 6);

    // x -> y, y -> z, z -> x at full scale (16,384 = one half).
    const int swap3[3][3] = {{0, 0, 16384}, {16384, 0, 0}, {0, 16384, 0}};
    set_matrix(swap3);
    // x' = 30*0.5 + 1 = 16, y' = 100*0.5 = 50, z' = -60*0.5 = -30.
    r = point(k_transform, 100, -60, 30, 1 << 15, 0, 0);
    EXPECT_EQ(s16(r.cpu.d[4]), 16);
    EXPECT_EQ(s16(r.cpu.d[5]), 50);
    EXPECT_EQ(s16(r.cpu.d[7]), -30);
    EXPECT_EQ(r.cpu.d[0], 0u);  // the last product: z with row z's zero
}

TEST_F(Rot3DTest, ProjectionDividesByDepth)
{
    struct Case {
        const char* what;
        std::int32_t tx, ty, tz;
        std::uint32_t d4, d5, d7;
    };
    // The dividend is the translation shifted right 3 (800 gives 100, -808 gives -101). The depth
    // is tz's bits 12-27, with 0 taken as 1. The result has the quotient in the low word and the
    // remainder in the high word: 10 / -4 gives 0x0002FFFE. When the quotient does not fit, as
    // with 0x0FFFFFFF / 1, the dividend is left unchanged.
    const Case cases[] = {
        {"depth 2", 800, -808, 2 << 12, 50, 0xFFFFFFCE, 2},
        {"depth bits 12-27 clear", 800, -808, 0x00000FFF, 100, 0xFFFFFF9B, 1},
        {"depth only above bit 27", 800, -808, 0x10000000, 100, 0xFFFFFF9B, 1},
        {"quotient too big", 0x7FFFFFF8, 64, 1 << 12, 0x0FFFFFFF, 8, 1},
        {"negative depth", 800, 80, -(4 << 12), 0x0000FFE7, 0x0002FFFE, 0x0000FFFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = point(k_project, 0, 0, 0, c.tx, c.ty, c.tz);
        EXPECT_EQ(r.cpu.d[4], c.d4);
        EXPECT_EQ(r.cpu.d[5], c.d5);
        EXPECT_EQ(r.cpu.d[7], c.d7);
    }
}
