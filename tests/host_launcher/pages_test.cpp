// The Play and Options pages drawn headless: the ROM check's texts, the list
// of what differs from the cartridge after each preset, value labels, the
// drop-down's extra value, the help box, the bounded text fields; the fonts
// and the window's size and scale.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/host_launcher/launcher_fixture.h"
#include "tests/host_run/synthetic_rom.h"

using namespace launcher;
using vt::test::has;

namespace {

// Adds nothing to the fixture: these tests use its dir_, frame, page and test_command helpers
// under their own suite name.
class LauncherPages : public vt::test::LauncherFixture {};

// Counts the matches of part in text, overlaps included, because each search restarts one
// character after the last match: "aaa" holds "aa" twice.
int count(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// Fails the running test and names the key when options_set refuses the value. An ASSERT inside a
// void helper returns only from the helper, so the caller's test carries on.
void set(const char* key, const std::string& value) { ASSERT_TRUE(options_set(option_index(key), value)) << key; }

}  // namespace

TEST_F(LauncherPages, FontsAreBuiltAtTheScalesSizes)
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_TRUE(atlas->IsBuilt());
    // Two fonts are expected: the default body font and the title font.
    ASSERT_EQ(atlas->Fonts.Size, 2);
    EXPECT_EQ(ImGui::GetIO().Fonts->Fonts[0]->FontSize, 19.0f);  // the first font is the default
    EXPECT_EQ(g_title_font->FontSize, 30.0f);
    for (ImFont* f : atlas->Fonts) {
        // Each font must hold a real 'V' glyph rather than the fallback, with an advance wider
        // than 5 pixels.
        EXPECT_NE(f->FindGlyphNoFallback('V'), nullptr);
        EXPECT_GT(f->FindGlyph('V')->AdvanceX, 5.0f);
    }
    // At scale 2 the fonts are built twice as large, not stretched.
    atlas->Clear();
    // Clear empties the atlas, so add_fonts has to add both fonts again before Build. At scale 2
    // the sizes 19 and 30 become 38 and 60.
    add_fonts(2);
    ASSERT_TRUE(atlas->Build());
    EXPECT_EQ(atlas->Fonts[0]->FontSize, 38.0f);
    EXPECT_EQ(g_title_font->FontSize, 60.0f);
}

TEST(LauncherWindow, ScaleDisplayAndWindowSize)
{
    // Anything that isn't a finite number of at least 1 falls back to 1: zero, negatives, words,
    // 0.5, the empty string, nan and text with a trailing suffix such as "1.5x".
    for (const char* text : {"0", "-2", "word", "0.5", "", "nan", "1.5x"})
        EXPECT_EQ(parse_scale(text), 1.0f) << text;
    EXPECT_EQ(parse_scale(nullptr), 1.0f);
    // A scale above the range is held at 4 rather than refused, while "inf" on the next line is
    // refused.
    EXPECT_EQ(parse_scale("7"), 4.0f);
    EXPECT_EQ(parse_scale("inf"), 1.0f);
    EXPECT_EQ(parse_scale("2.5"), 2.5f);

    // The outputs start at 1, so the test sees parse_display overwrite each of them.
    int w = 1, h = 1, r = 1;
    parse_display("1920,1080,144", &w, &h, &r);
    // One comparison covers all three values: both sides come to 19,201,224 when 1920, 1080 and
    // 144 are read.
    EXPECT_EQ(w * 10000 + h + r, 1920 * 10000 + 1080 + 144);
    // Two fields, non-numbers, an empty string, the wrong separator or a width past int's range
    // all leave 0 in every output, and the OR checks the three at once.
    for (const char* text : {"1920,1080", "a,b,c", "", "1920;1080;60", "99999999999,1080,60"}) {
        parse_display(text, &w, &h, &r);
        EXPECT_EQ(w | h | r, 0) << text;
    }

    // Each case gives a scale, the usable desktop area and the window size expected for them.
    struct Case {
        float s;
        int usable_w, usable_h, w, h;
    } cases[] = {
        {1, 1280, 720, 1100, 670}, {1, 0, 0, 1100, 760},   {1, 3840, 2160, 1100, 760},
        {2, 1920, 1080, 1880, 980}, {1.5f, 0, 0, 1650, 1140}, {1, 1000, -1, 1100, 760},
    };
    // At scale 1 the default is 1100x760, and a 1280x720 area cuts the height to 670. At scale 2,
    // 2200x1520 is cut to 1880x980 inside 1920x1080. At 1.5 with no area the size is 1650x1140. A
    // width of 1000 with a height of -1 still gives 1100x760, so one non-positive side is enough
    // to ignore the area.
    for (const Case& c : cases) {
        const SDL_Point size = window_size(c.s, c.usable_w, c.usable_h);
        EXPECT_EQ(size.x, c.w) << c.s << " " << c.usable_w;
        EXPECT_EQ(size.y, c.h) << c.s << " " << c.usable_h;
    }
}

TEST_F(LauncherPages, RomCheckTextsAndTheRefusedPlayLine)
{
    // A synthetic cartridge that passes the check, and 2 MiB of zeros that opens but fails it.
    const std::string good = vt::test::write_file(dir_ + "/good.bin", vt::test::synthetic_cartridge());
    const std::string other = vt::test::write_file(dir_ + "/other.bin", std::vector<std::uint8_t>(0x200000, 0));
    struct Case {
        std::string rom;
        std::string status;
    } cases[] = {
        {"", "Choose your ROM of the game (the USA cartridge): Browse..."},
        {dir_ + "/missing.bin", "That file can't be opened."},
        {other,
         "That file isn't Vantorr (USA cartridge). A zipped ROM has to be unzipped first; other versions of the "
         "cartridge aren't supported."},
        {good, ""},
    };
    // One State carries across the cases, so each check_rom must replace the status left by the
    // case before.
    State st;
    for (const Case& c : cases) {
        // snprintf copies the path into the fixed rom buffer, cutting it to fit and ending it with
        // a NUL.
        std::snprintf(st.rom, sizeof st.rom, "%s", c.rom.c_str());
        check_rom(st);
        EXPECT_EQ(st.rom_status, c.status) << c.rom;
        const std::string text = frame(st);
        // The verified line shows exactly when the status is empty.
        EXPECT_EQ(has(text, "Verified: Vantorr, USA cartridge"), c.status.empty()) << text;
        if (!c.status.empty()) {
            EXPECT_TRUE(has(text, c.status)) << text;
        }
    }

    // A refused PLAY's text stays in the bottom bar while the field changes,
    // and goes once a ROM is verified.
    std::snprintf(st.rom, sizeof st.rom, "%s", (dir_ + "/missing.bin").c_str());
    check_rom(st);
    // Stands in for a refused PLAY by copying the status into play_error.
    st.play_error = st.rom_status;
    EXPECT_EQ(count(frame(st), "That file can't be opened."), 1);  // shown once, as the field's status
    // Emptying the field switches the status to the Browse prompt, yet the refused text still
    // shows in the bottom bar.
    st.rom[0] = '\0';
    check_rom(st);
    EXPECT_TRUE(has(frame(st), "That file can't be opened."));
    std::snprintf(st.rom, sizeof st.rom, "%s", good.c_str());
    // Only a ROM that passes the check clears play_error.
    check_rom(st);
    EXPECT_EQ(st.play_error, "");
    EXPECT_FALSE(has(frame(st), "That file can't be opened."));
}

TEST_F(LauncherPages, ChangedListAfterEachPreset)
{
    // A detected 1920x1080 display at 144 Hz makes the Auto labels read 16:9 and 144 Hz.
    options_detect_display(1920, 1080, 144, true);
    State st;
    preset_defaults();
    std::string text = frame(st);
    for (const char* line : {"Aspect ratio: Auto (16:9 here)", "Frame rate: Auto (144 Hz here)",
                             "Music voices: Own chips (default)", "Scaling: Even pixels (default)"})
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    // Under the defaults, exactly four settings differ from the cartridge.
    EXPECT_EQ(changed_lines().size(), 4u);
    EXPECT_FALSE(has(text, "Nothing: it looks"));

    preset_cartridge();
    EXPECT_TRUE(has(frame(st), "Nothing: it looks, sounds and plays exactly like the cartridge."));
    // No row marked: the only "*" left are the three groups' notes.
    EXPECT_EQ(count(page(st, 1), "*"), 3);

    set("high_fps", "144");
    set("shader_preset", "/x/y/crt.slangp");
    set("start_stage", "3-card-hall");
    set("fm_ladder", "0");
    set("weapon_level", "3");
    // Page 0 lists what differs from the cartridge, and page 1 holds the option rows.
    text = page(st, 0);
    for (const char* line : {"Frame rate: 144 Hz", "Shader preset: crt.slangp", "Start at: Stage 3: the card hall",
                             "YM2612 ladder effect: off", "Starting weapon level: Level 3"})
        EXPECT_TRUE(has(text, line)) << line << "\n" << text;
    // Each of the five changed options adds one "*" mark on page 1 to the three group notes.
    EXPECT_EQ(count(page(st, 1), "*"), 3 + 5);
}

TEST_F(LauncherPages, ValueLabels)
{
    struct Case {
        const char* key;
        const char* value;
        const char* label;
    } cases[] = {
        {"widescreen", "auto", "Auto (4:3 here)"},
        {"widescreen", "16:9-gameplay", "16:9, wide gameplay"},
        {"high_fps", "auto", "Auto (60 here)"},
        {"high_fps", "0", "60 (original)"},
        {"high_fps", "100", "100 Hz"},
        {"scaling", "integer", "Whole number (border)"},
        {"shader_preset", "", "None (original)"},
        {"shader_preset", "C:\\shaders\\crt.slangp", "crt.slangp"},
        {"shader_preset", "plain.slangp", "plain.slangp"},
        {"start_stage", "0", "Stage 1 (original)"},
        {"start_stage", "4-glacen", "Stage 4: Mr. Glacen"},
        {"start_stage", "9-nowhere", "9-nowhere"},
        {"weapon_level", "0", "As the cartridge"},
        {"weapon_level", "6", "Level 6"},
        {"lives", "inf", "Infinite"},
        {"lives", "7", "7"},
        {"music_voices", "0", "One set of chips (original)"},
    };
    // The label comes from the value. An unknown stage id such as 9-nowhere is shown as it stands,
    // and a Windows path is cut to its file name.
    for (const Case& c : cases) EXPECT_EQ(value_label(option_index(c.key), c.value), c.label) << c.key << c.value;
    // A 2560x1080 display at 165 Hz changes both Auto labels.
    options_detect_display(2560, 1080, 165, true);
    EXPECT_EQ(value_label(option_index("widescreen"), "auto"), "Auto (16:9 here)");
    EXPECT_EQ(value_label(option_index("high_fps"), "auto"), "Auto (165 Hz here)");
    EXPECT_EQ(std::string(stage_label("2-beam-ship")), "Stage 2: the beam ship");
    // stage_label gives null for "0", while value_label shows that value as "Stage 1 (original)".
    EXPECT_EQ(stage_label("0"), nullptr);

    // Every option has a row and they come in the table's order.
    const std::vector<int> order = display_order();
    // display_order must list every option, and in shown_table's order, compared key by key.
    ASSERT_EQ(order.size(), shown_table().size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(options_name(order[i]), shown_table()[i].key);
}

TEST_F(LauncherPages, SettingsValuesTheTableDoesNotListAndTheHelpBox)
{
    // The temporary ofstream writes and closes the file within this statement, so options_read_ini
    // sees all of it.
    std::ofstream(dir_ + "/settings.ini") << "[options]\nhigh_fps = 100\nlives = 7\n";
    ASSERT_EQ(options_read_ini(), "");
    const int hz = option_index("high_fps");
    const std::vector<std::string> values = choice_values(hz);
    // The ini's 100 is not among the offered rates, so choice_values appends it after the fixed
    // list.
    EXPECT_EQ(values, (std::vector<std::string>{"auto", "0", "120", "144", "165", "240", "100"}));
    EXPECT_EQ(choice_values(option_index("lives")).back(), "7");
    // With no extra value in the settings, the choice list equals the option's own values.
    EXPECT_EQ(choice_values(option_index("scaling")), options_values(option_index("scaling")));

    State st;
    EXPECT_TRUE(has(frame(st), "Lives: 7"));
    std::string text = page(st, 1);
    EXPECT_TRUE(has(text, "100 Hz")) << text;
    for (const char* part : {"Picture", "Sound", "Gameplay", "Only how it sounds, never the game.",
                             "Point at an option (or move to it with the arrow keys or a controller) to see what "
                             "it does."})
        EXPECT_TRUE(has(text, part)) << part;
    EXPECT_FALSE(has(text, "Other"));
    // Pointing at a row replaces the help box's prompt with that option's help text.
    st.pointed = "lives";
    text = frame(st);
    EXPECT_TRUE(has(text, "The lives every player starts with")) << text;
    EXPECT_FALSE(has(text, "Point at an option"));
}

TEST_F(LauncherPages, LongTextsStayInTheirFields)
{
    // A settings.ini shader path longer than the field's buffer is shown cut,
    // and left as it is.
    const std::string shader = "/" + std::string(3000, 's') + ".slangp";
    set("shader_preset", shader);
    State st;
    // Drawing page 1 puts the over-long path through the field's buffer, and the stored option
    // must stay whole afterwards.
    page(st, 1);
    EXPECT_EQ(options_get(option_index("shader_preset")), shader);
    // Page 0's changed list shows the whole file name, 3000 s's plus .slangp, taken from the
    // stored value.
    EXPECT_TRUE(has(page(st, 0), "Shader preset: " + shader.substr(1)));

    // The driver's rom is cut to the field's 4,095 bytes.
    std::string shot;
    // A rom command of 6001 characters through the test driver fills st.rom up to its size less
    // the NUL.
    test_command(st, "rom /" + std::string(6000, 'r'), &shot);
    EXPECT_EQ(std::string(st.rom).size(), 4095u);
    EXPECT_EQ(st.rom_status, "That file can't be opened.");
    // Drawing again with the cut path must still succeed.
    frame(st);
}
