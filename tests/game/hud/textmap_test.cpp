// The text-map interpreter run from the test as its caller through the
// runtime: command dispatch, the saved registers, texts and their padding,
// numbers, menu items and blinks, the typewriter across calls; then the
// buffer's clear and its row uploads through the DMA queue into VRAM.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/kestron_platform.h"
#include "tests/support/game_kit.h"

using namespace vt::test;

namespace {

constexpr std::uint32_t k_run = 0x01438C, k_run_inline = 0x01438A, k_next = 0x0143A4, k_clear = 0x0144D4,
                        k_upload = 0x0144FC, k_upload_rows = 0x014502;
constexpr std::uint32_t k_buffer = 0xFF9000, k_table = 0x030000, k_script = 0x040000;
constexpr std::uint32_t k_flag = 0xFFF4EE, k_cursor = 0xFFF3B4, k_frames = 0xFFE02E;
constexpr std::uint16_t k_base = 0x4000;  // the attribute base; character c becomes $4100 + c

enum Cmd : std::uint16_t {
    End = 0x0000, Goto = 0x000E, Return = 0x0012, SetPos = 0x0022, Resume = 0x003A, Text = 0x0058,
    PutChars = 0x005E, PutCharsNext = 0x0084, NumberPlus1 = 0x0096, Number = 0x00A0, MenuItem = 0x00EA,
    BlinkGoto = 0x0108, Typewriter = 0x0118,
};

// A script: words and bytes, with offsets to labels counted from the offset
// word itself.
class Script {
public:
    Script& w(std::uint16_t v)
    {
        bytes_.push_back(std::uint8_t(v >> 8));
        bytes_.push_back(std::uint8_t(v));
        return *this;
    }
    Script& l(std::uint32_t v) { return w(std::uint16_t(v >> 16)).w(std::uint16_t(v)); }
    Script& b(std::uint8_t v)
    {
        bytes_.push_back(v);
        return *this;
    }
    Script& label(const std::string& name)
    {
        labels_[name] = bytes_.size();
        return *this;
    }
    Script& to(const std::string& name)
    {
        fixups_.emplace_back(bytes_.size(), name);
        return w(0);
    }
    // A text command; an odd end gets a pad byte the interpreter skips.
    Script& text(const std::string& s)
    {
        w(Text).b(std::uint8_t(s.size()));
        for (char c : s) b(std::uint8_t(c));
        if (bytes_.size() & 1) b(0xA5);
        return *this;
    }
    std::uint32_t size() const { return std::uint32_t(bytes_.size()); }
    void plant(RomBuilder& rom, std::uint32_t at)
    {
        for (const auto& [where, name] : fixups_) {
            const std::uint16_t off = std::uint16_t(labels_.at(name) - where);
            bytes_[where] = std::uint8_t(off >> 8);
            bytes_[where + 1] = std::uint8_t(off);
        }
        rom.bytes(at, bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::map<std::string, std::size_t> labels_;
    std::vector<std::pair<std::size_t, std::string>> fixups_;
};

std::uint32_t cell(int column, int row) { return k_buffer + 80u * std::uint32_t(row) + 2u * std::uint32_t(column); }

class TextMapTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        for (std::uint32_t c = 32; c < 128; ++c) rom.put16(k_table + 2 * (c - 32), std::uint16_t(0x0100 + c));
        ram.put32(0xFFF3AE, k_table).put16(0xFFF3B2, k_base);
    }
    // The caller's registers: A1-A6 and the high word of D6 must survive.
    static Cpu caller(std::uint32_t script = k_script)
    {
        Cpu in;
        in.d[6] = 0xD6D60000;
        in.a[0] = script;
        for (int i = 1; i <= 6; ++i) in.a[i] = 0x00FF0000u + 0x1111u * std::uint32_t(i);
        return in;
    }
    RunResult run_script(Script s, std::uint32_t at = k_script)
    {
        s.plant(rom, at);
        const RunResult r = run(k_run, caller(at));
        EXPECT_EQ(r.end, End::returned);
        return r;
    }
    // The characters from a cell on, up to the first word that is none.
    std::string text_at(std::uint32_t address)
    {
        std::string out;
        for (std::uint16_t v; (v = ram.get16(address)) >= k_base + 0x0120 && v < k_base + 0x0180; address += 2)
            out += char(v - k_base - 0x0100);
        return out;
    }
};

TEST_F(TextMapTest, EachCommandWordReachesItsHandler)
{
    const std::uint16_t words[] = {Goto,   Return,    SetPos,   Resume,    Text,      PutChars, PutCharsNext,
                                   NumberPlus1, Number, MenuItem, BlinkGoto, Typewriter};
    for (const std::uint16_t word : words) {
        SCOPED_TRACE(word);
        SetUp();
        ram.put16(0xFFF600, 7);
        Script s;
        switch (word) {
        case Goto: s.w(Goto).to("end").w(0xFFFF).label("end").w(End); break;
        case SetPos: s.w(SetPos).b(0).b(0).w(End); break;
        case Resume: s.w(Resume); break;  // rate 0: no carry, the run ends at once
        case Text: s.w(Text).b(1).b('A').w(End); break;
        case PutChars: s.w(PutChars).b('A').b(0).w(End); break;  // D7 = 0: one character
        case PutCharsNext: s.w(PutCharsNext).w(End); break;       // D7 = 0: none
        case NumberPlus1:
        case Number: s.w(word).l(0xFFF600).w(End); break;
        case Return:
        case MenuItem: s.w(MenuItem).w(1).to("n").to("n").w(End).label("n").w(Return); break;
        case BlinkGoto: s.w(BlinkGoto).to("end").to("end").label("end").w(End); break;
        case Typewriter: s.w(Typewriter).w(0x1000).w(End); break;
        }
        const RunResult r = run_script(s);
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
        const std::vector<std::uint32_t>& log = calls();
        bool reached = false;
        for (std::size_t i = 0; i + 1 < log.size(); ++i)
            if (log[i] == k_next && log[i + 1] == 0x0143AAu + word) reached = true;
        EXPECT_TRUE(reached);
        EXPECT_EQ(log.back(), word == Resume ? 0x0143E4u : 0x0143AAu);
    }
}

TEST_F(TextMapTest, ACommandWordNamingNoRoutineIsFatal)
{
    Script s;
    s.w(0x0002);
    s.plant(rom, k_script);
    EXPECT_EXIT(run(k_run, caller()), ::testing::ExitedWithCode(5),
                "\\[rirur\\] flow: no C for code address \\$0143AC ");
}

// The end command pops A1-A6 back for the caller and ends the typewriter;
// texts of even length are padded, the rest not; A0 stops after the end.
TEST_F(TextMapTest, RunWritesTextsAndRestoresTheCaller)
{
    ram.put8(k_flag, 0);
    Script s;
    s.text("AB").text("CDE").w(Typewriter).w(0x0000).w(End);
    const std::uint32_t size = s.size();
    const RunResult r = run_script(s);
    EXPECT_EQ(text_at(k_buffer), "ABCDE");
    EXPECT_EQ(ram.get16(cell(0, 0)), k_base + 0x0100 + 'A');
    Cpu want = caller();
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.cpu.a[i], want.a[i]) << "A" << i;
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
    EXPECT_EQ(r.cpu.a[0], k_script + size);
    EXPECT_EQ(r.cpu.d[6], 0xD6D60000u | k_base);
    EXPECT_EQ(ram.get8(k_flag), 0);
}

TEST_F(TextMapTest, RunInlineTakesTheScriptFromTheOperand)
{
    Script s;
    s.text("HI").w(End);
    s.plant(rom, k_script);
    rom.put32(0x042000, k_script);
    Cpu in = caller(0);
    in.a[2] = 0x042000;
    const RunResult r = run(k_run_inline, in);
    EXPECT_EQ(text_at(k_buffer), "HI");
    EXPECT_EQ(r.cpu.a[2], 0x042004u);
    EXPECT_EQ(r.cpu.a[7], k_test_stack);
}

TEST_F(TextMapTest, SetPosPlacesTheCursorByRowAndColumn)
{
    struct Case {
        std::int8_t a, b;
        std::uint32_t at;
    } cases[] = {{4, 6, 0xFF90F4}, {0, 54, 0xFF9870}, {78, 0, 0xFF904E}, {2, -2, 0xFF8FB2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        SetUp();
        Script s;
        s.w(SetPos).b(std::uint8_t(c.a)).b(std::uint8_t(c.b)).text("Q").w(End);
        run_script(s);
        EXPECT_EQ(text_at(c.at), "Q");
    }
}

TEST_F(TextMapTest, NumbersAreLeftAlignedWithoutLeadingZeros)
{
    struct Case {
        std::uint16_t value;
        bool plus1;
        const char* shown;
    } cases[] = {{0, false, "0"},     {9, false, "9"},         {305, false, "305"}, {10000, false, "10000"},
                 {1000, false, "1000"}, {65535, false, "65535"}, {65535, true, "65536"}, {99, true, "100"},
                 {0, true, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        SetUp();
        ram.put16(0xFFF700, c.value);
        Script s;
        s.w(c.plus1 ? NumberPlus1 : Number).l(0xFFF700).text("|").w(End);
        run_script(s);
        // The cursor ends right after the digits: the marker follows them.
        EXPECT_EQ(text_at(k_buffer), std::string(c.shown) + "|");
        EXPECT_EQ(ram.get16(0xFFF700), c.value);
    }
}

// The selected item blinks with bit 3 of the frame count; others show
// their normal text. The return goes on after the item's operands.
TEST_F(TextMapTest, MenuItemsBlinkTheSelectedOne)
{
    struct Case {
        std::uint16_t index, cursor;
        std::uint32_t frames;
        const char* shown;
    } cases[] = {{2, 2, 0x08, "S"}, {2, 2, 0x17, "N"}, {2, 3, 0x08, "N"}, {0, 0, 0xFFFFFFFF, "S"}, {1, 0, 0x0F, "N"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.cursor << " " << c.frames);
        SetUp();
        ram.put16(k_cursor, c.cursor).put32(k_frames, c.frames);
        Script s;
        s.w(MenuItem).w(c.index).to("normal").to("selected").text("Z").w(End);
        s.label("normal").text("N").w(Return).label("selected").text("S").w(Return);
        const RunResult r = run_script(s);
        EXPECT_EQ(text_at(k_buffer), std::string(c.shown) + "Z");
        EXPECT_EQ(r.cpu.a[7], k_test_stack);
    }
}

TEST_F(TextMapTest, BlinkGotoTakesTheSecondWhileBit4IsSet)
{
    for (const auto& [frames, shown] : {std::pair{0x10u, "B"}, std::pair{0x0Fu, "A"}, std::pair{0x30u, "B"}}) {
        SCOPED_TRACE(frames);
        SetUp();
        ram.put32(k_frames, frames);
        Script s;
        s.w(BlinkGoto).to("a").to("b").label("a").text("A").w(End).label("b").text("B").w(End);
        run_script(s);
        EXPECT_EQ(text_at(k_buffer), shown);
    }
}

// Rate $4000: the first character in the command's own call, then one every
// fourth call; a call without a carry writes nothing and leaves the caller
// as it was. After the last character the next carry ends the script.
TEST_F(TextMapTest, TypewriterWritesOneCharacterPerCarry)
{
    Script s;
    s.w(Typewriter).w(0x4000).text("ABCD").w(End);
    s.plant(rom, k_script);
    std::vector<int> written;
    for (int call = 1; call <= 17; ++call) {
        // Later calls pass a script pointer the typewriter does not use
        // (the 17th call, after the end, runs it: a lone end command).
        const RunResult r = run(k_run, caller(call == 1 ? k_script : 0x0BAD00));
        ASSERT_EQ(r.end, End::returned);
        Cpu want = caller();
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.cpu.a[i], want.a[i]) << "call " << call << " A" << i;
        EXPECT_EQ(r.cpu.a[7], k_test_stack) << "call " << call;
        written.push_back(int(text_at(k_buffer).size()));
        if (call == 15) {
            EXPECT_EQ(ram.get8(k_flag), 0xFF);
        }
        if (call == 16) {
            EXPECT_EQ(ram.get8(k_flag), 0);
        }
        if (call == 1) {
            EXPECT_EQ(ram.get32(0xFFF3C0), k_script + 8u);  // past "A"
            EXPECT_EQ(ram.get16(0xFFF3BE), 3u);
            EXPECT_EQ(ram.get32(0xFFF3B6) & 0xFFFFFF, 0xFF9002u);
            EXPECT_EQ(ram.get8(k_flag), 0xFF);
        }
    }
    EXPECT_EQ(written, (std::vector<int>{1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4}));
    EXPECT_EQ(text_at(k_buffer), "ABCD");
}

TEST_F(TextMapTest, ClearFillsTheBufferOnly)
{
    for (std::uint32_t a = k_buffer - 4; a < 0xFF98C4; a += 2) ram.put16(a, 0x1234);
    Cpu in;
    in.cc("XNZVC");
    const RunResult r = run(k_clear, in);
    for (std::uint32_t a = k_buffer; a < 0xFF98C0; a += 2) ASSERT_EQ(ram.get16(a), 0x05FC) << std::hex << a;
    EXPECT_EQ(ram.get16(k_buffer - 2), 0x1234);
    EXPECT_EQ(ram.get16(0xFF98C0), 0x1234);
    Cpu want = in;
    want.d[0] = 0x05FC05FC;
    want.d[7] = 0x0000FFFF;
    want.cc("X----");
    EXPECT_TRUE(same_cpu(want, r.cpu));
}

class TextUploadTest : public GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        ram.put16(0xFF9916, 1000).put16(0xFF9918, 40).put16(0xFF991A, 0x991C);
        ram.put16(0xFFEE40, 128);
    }
    std::vector<std::uint16_t> entry(int i)
    {
        std::vector<std::uint16_t> out;
        for (int k = 0; k < 7; ++k) out.push_back(ram.get16(0xFF991C + 14u * std::uint32_t(i) + 2u * std::uint32_t(k)));
        return out;
    }
};

TEST_F(TextUploadTest, OneRowIsOneEntryOfFortyWords)
{
    Cpu in;
    in.d[2] = 0x0000C000;
    in.d[7] = 0x77770000;
    const RunResult r = run(k_upload_rows, in);
    EXPECT_EQ(entry(0), (std::vector<std::uint16_t>{0x9328, 0x9400, 0x9500, 0x96C8, 0x977F, 0x4000, 0x0083}));
    Cpu want = in;
    want.d[0] = 0;
    want.d[1] = 3;
    want.d[2] = 0x40800083;
    want.d[3] = 0x9528;
    want.d[4] = 0x96C8;
    want.d[5] = 0x977F;
    want.d[6] = 512;
    want.d[7] = 0x7777FFFF;
    want.a[0] = 0xFFFF992A;
    Cpu got = r.cpu;
    got.sr = want.sr;
    EXPECT_TRUE(same_cpu(want, got));
    EXPECT_EQ(ram.get16(0xFF991A), 0x992A);
    EXPECT_EQ(ram.get16(0xFF9918), 39);
    EXPECT_EQ(ram.get16(0xFF9916), 997);
}

TEST_F(TextUploadTest, AFullQueueRefusesTheRowAndKeepsTheCount)
{
    ram.put16(0xFF9918, 0);
    Cpu in;
    in.d[2] = 0x0000C000;
    in.d[7] = 0x00000005;
    const std::vector<std::uint8_t> queue = ram.get(0xFF991C, 560);
    const RunResult r = run(k_upload_rows, in);
    EXPECT_EQ(r.cpu.d[0], 0xFFFFFFFFu);
    EXPECT_EQ(r.cpu.d[7], 5u);
    EXPECT_EQ(ram.get(0xFF991C, 560), queue);
    EXPECT_EQ(ram.get16(0xFF991A), 0x991C);
}

// The source steps 40 words a row with byte carries; the destination one
// plane row, within the 16 KB bank its first row lies in.
TEST_F(TextUploadTest, RowsStepSourceAndDestination)
{
    ram.put16(0xFFEE40, 256);
    Cpu in;
    in.d[2] = 0x00003E00;
    in.d[7] = 7;
    run(k_upload_rows, in);
    const std::uint16_t d3[] = {0x9500, 0x9528, 0x9550, 0x9578, 0x95A0, 0x95C8, 0x95F0, 0x9518};
    const std::uint16_t d4[] = {0x96C8, 0x96C8, 0x96C8, 0x96C8, 0x96C8, 0x96C8, 0x96C8, 0x96C9};
    const std::uint16_t hi[] = {0x7E00, 0x7F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400, 0x4500};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::uint16_t> e = entry(i);
        EXPECT_EQ(e[2], d3[i]);
        EXPECT_EQ(e[3], d4[i]);
        EXPECT_EQ(e[4], 0x977F);
        EXPECT_EQ(e[5], hi[i]);
        EXPECT_EQ(e[6], 0x0080);
    }
}

// Twenty-eight rows to plane A; the V-int's flush then sends them, and the
// plane holds the buffer's rows at its row stride.
TEST_F(TextUploadTest, UploadSendsTheWholeBufferToPlaneA)
{
    ram.put16(0xFFEE34, 0xE000);
    for (int row = 0; row < 28; ++row)
        for (int col = 0; col < 40; ++col) ram.put16(cell(col, row), std::uint16_t(row << 8 | col));
    Cpu in;
    in.d[2] = 0xABCD0000;
    const RunResult r = run(k_upload, in);
    EXPECT_EQ(r.cpu.d[0], 0u);
    EXPECT_EQ(r.cpu.d[7] & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(r.cpu.d[2], 0x6E000083u);  // the row after the last
    EXPECT_EQ(ram.get16(0xFF991A), 0x991C + 28 * 14);
    EXPECT_EQ(entry(27)[5], 0x6D80);

    hw::port_write16(0xC00004, 0x8134);  // mode 5 with DMA on, auto-increment 2
    hw::port_write16(0xC00004, 0x8F02);
    Cpu port;
    port.a[0] = 0xC00004;
    run(0x00784A, port);
    for (int row = 0; row < 28; ++row)
        for (int col = 0; col < 40; col += 13)
            ASSERT_EQ(vram_word(0xE000 + 128u * std::uint32_t(row) + 2u * std::uint32_t(col)), row << 8 | col)
                << row << "," << col;
    EXPECT_EQ(vram_word(0xE000 + 80), 0u);  // the columns beyond the 40th are not the buffer's
}

}  // namespace
