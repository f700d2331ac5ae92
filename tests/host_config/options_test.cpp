// The option table: validation, apply, effective values and JSON.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "tests/support/rom_builder.h"

namespace {

// The fixture runs options_init on a bare program name in a folder without settings.ini, so every
// option starts at its default.
class OptionTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = vt::test::temp_dir("opt");
        options_reset_for_tests(dir_);
        char prog[] = "vantorr_native";
        char* argv[] = {prog, nullptr};
        int argc = 1;
        options_init(&argc, argv);
    }
    void TearDown() override
    {
        options_reset_for_tests("");
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
};

TEST_F(OptionTable, DefaultsApplyAndListAsTheCartridgeFreeSettings)
{
    // All eleven options are listed in table order, each with its stored text.
    EXPECT_EQ(options_effective_json(),
              "{\"widescreen\": \"0\", \"high_fps\": \"0\", \"unlimited_sprites\": \"0\", "
              "\"music_voices\": \"1\", \"fm_ladder\": \"1\", \"fm_filter\": \"0\", \"weapon_level\": \"0\", "
              "\"start_stage\": \"0\", \"lives\": \"0\", \"scaling\": \"sharp_bilinear\", \"shader_preset\": \"\"}");
    // Positional initialisation follows OptApplied's field order. memcmp then compares every
    // applied field at once.
    const OptApplied want = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(&g_opt, &want, sizeof want));
    EXPECT_EQ(options_count(), 11);
    EXPECT_STREQ(options_name(7), "start_stage");
    // Index 9 is scaling. Its cartridge value, "integer", differs from its default,
    // "sharp_bilinear".
    EXPECT_STREQ(options_cartridge(9), "integer");
    EXPECT_EQ(options_values(10), std::vector<std::string>{""});
    // start_stage has 23 allowed texts. Index 12 is used below as a valid value.
    ASSERT_EQ(options_values(7).size(), 23u);
    EXPECT_EQ(options_values(7)[12], "3-backlot");
    // Per this file's tests, scaling maps sharp_bilinear to 0, integer to 1 and nearest to 2.
    EXPECT_EQ(options_scaling(), 0);
    EXPECT_TRUE(options_high_fps_auto());
}

// A table row for options_set_now. field points at the OptApplied member to check when ok. It is
// null where no applied field is checked, as for shader_preset.
struct SetCase {
    const char* key;
    const char* text;
    bool ok;
    std::int32_t OptApplied::*field;  // checked when ok
    std::int32_t want;
};

TEST_F(OptionTable, ValidationAndApplyRules)
{
    // The rows bracket each limit. high_fps accepts 61 and 1000 but refuses 60 and 1001. It also
    // refuses a sign, a trailing blank, empty text and overflow, while accepting leading zeros
    // (0144 applies as 144). lives takes 0 to 42 and inf (applied as -1) but refuses 100. Names
    // are case-sensitive, and commas or line breaks are refused in shader_preset.
    const SetCase cases[] = {
        {"high_fps", "0144", true, &OptApplied::high_fps, 144},
        {"high_fps", "61", true, &OptApplied::high_fps, 61},
        {"high_fps", "1000", true, &OptApplied::high_fps, 1000},
        {"high_fps", "240", true, &OptApplied::high_fps, 240},
        {"high_fps", "0", true, &OptApplied::high_fps, 0},
        {"high_fps", "60", false, nullptr, 0},
        {"high_fps", "1001", false, nullptr, 0},
        {"high_fps", "-120", false, nullptr, 0},
        {"high_fps", "144 ", false, nullptr, 0},
        {"high_fps", "", false, nullptr, 0},
        {"high_fps", "99999999999999999999999", false, nullptr, 0},
        {"lives", "inf", true, &OptApplied::lives, -1},
        {"lives", "42", true, &OptApplied::lives, 42},
        {"lives", "0", true, &OptApplied::lives, 0},
        {"lives", "100", false, nullptr, 0},
        {"lives", "-1", false, nullptr, 0},
        {"weapon_level", "6", true, &OptApplied::weapon_level, 6},
        {"weapon_level", "7", false, nullptr, 0},
        {"start_stage", "3-backlot", true, &OptApplied::start_section, 0x0003},
        {"start_stage", "1-street", true, &OptApplied::start_section, 0x0001},
        {"start_stage", "4-glacen", true, &OptApplied::start_section, 0x4400},
        {"start_stage", "0", true, &OptApplied::start_section, 0},
        {"start_stage", "5", false, nullptr, 0},
        {"widescreen", "16:9-gameplay", true, &OptApplied::wide_gameplay, 1},
        {"widescreen", "16:9", true, &OptApplied::wide_gameplay, 0},
        {"widescreen", "16:10", false, nullptr, 0},
        {"unlimited_sprites", "1", true, &OptApplied::unlimited_sprites, 1},
        {"music_voices", "0", true, &OptApplied::music_voices, 0},
        {"fm_filter", "2", false, nullptr, 0},
        {"shader_preset", "", true, nullptr, 0},
        {"shader_preset", "shaders/crt one.slangp", true, nullptr, 0},
        {"shader_preset", "a,b", false, nullptr, 0},
        {"shader_preset", "a\nb", false, nullptr, 0},
        {"Lives", "3", false, nullptr, 0},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        // g_opt and the stored text are captured first, so a refused set can be shown to change
        // neither.
        OptApplied before = g_opt;
        int index = -1;
        for (int i = 0; i < options_count(); ++i)
            if (std::string(options_name(i)) == c.key) index = i;
        std::string old = index >= 0 ? options_get(index) : "";
        EXPECT_EQ(options_set_now(c.key, c.text), c.ok);
        if (c.ok) {
            // The text is stored exactly as given, so "0144" is not rewritten as "144".
            EXPECT_EQ(options_get(index), c.text);  // stored as typed
            if (c.field) {
                EXPECT_EQ(g_opt.*c.field, c.want);
            }
        } else {
            EXPECT_EQ(0, std::memcmp(&g_opt, &before, sizeof before));
            if (index >= 0) {
                EXPECT_EQ(options_get(index), old);
            }
        }
    }
    // The index form follows the same rules.
    EXPECT_FALSE(options_set(8, "100"));
    EXPECT_TRUE(options_set(8, "inf"));
    EXPECT_EQ(opt_lives(), -1);
}

TEST_F(OptionTable, EffectiveTextsAndAccessors)
{
    ASSERT_TRUE(options_set_now("widescreen", "16:9"));
    ASSERT_TRUE(options_set_now("high_fps", "0144"));
    ASSERT_TRUE(options_set_now("scaling", "nearest"));
    ASSERT_TRUE(options_set_now("shader_preset", "x.slangp"));
    // "16:9" applies widescreen 1, while the ValidationAndApplyRules table shows it leaves
    // wide_gameplay at 0.
    EXPECT_EQ(g_opt.widescreen, 1);
    EXPECT_EQ(options_scaling(), 2);
    EXPECT_EQ(options_shader_preset(), "x.slangp");
    EXPECT_FALSE(options_high_fps_auto());
    const std::string json = options_effective_json();
    EXPECT_NE(json.find("\"widescreen\": \"16:9\", \"high_fps\": \"0144\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"scaling\": \"nearest\", \"shader_preset\": \"x.slangp\"}"), std::string::npos);
    ASSERT_TRUE(options_set_now("scaling", "integer"));
    EXPECT_EQ(options_scaling(), 1);
}

TEST(JsonStr, EscapesQuotesBackslashesAndControlBytesOnly)
{
    EXPECT_EQ(json_str(std::string("a\"b\\c\x01\x1f\x7f\xc3\xa9 ", 11)),
              "\"a\\\"b\\\\c\\u0001\\u001f\x7f\xc3\xa9 \"");
    EXPECT_EQ(json_str(std::string("\0", 1)), "\"\\u0000\"");
    EXPECT_EQ(json_str(""), "\"\"");
}

}  // namespace
