// The game's top-level control flow: the main start with its start-up and
// the endless loop over the power-on, title and attract scenes, the player
// select, the stage sections in play order, continue, game over and the
// endings; the stage openings; and the two runners that walk the ROM's
// scene lists and section lists.
#include "game/framework/framework.h"
#include "game/video/video.h"
#include "qz_routines.h"
#include "runtime/dispatch.h"
#include "runtime/kestron_platform.h"
#include "runtime/settings.h"

namespace {

// ROM lists and tables.
constexpr u32 k_power_on_list = 0x00A152;
constexpr u32 k_attract_list = 0x00A136;
constexpr u32 k_new_game_sections = 0x009FFC;
constexpr u32 k_continue_sections = 0x00A05C;
constexpr u32 k_section_table = 0x00A0AC;
constexpr u32 k_section_table_end = 0x00A136;  // room for 23 records, then the attract list
constexpr u32 k_start_vdp_regs = 0x0155BC;

constexpr u16 k_song_title = 17;
constexpr u16 k_song_endings = 18;
constexpr u16 k_song_continue = 19;

// The registers of the main loop. What one call leaves in them the next one
// gets, as on the console; the scene runners hand them on to every scene.
struct LoopRegs {
    u32 d0, d1, d3, d4, d5, d6, d7;
    u32 a0, a1, a2, a3, a4, a5, a6;
};

void song(LoopRegs& r, u16 n)
{
    r.d0 = (r.d0 & 0xFFFF0000) | n;
    Sound_PlayMusic(&r.d0, &r.d1, &r.d7);
}

void run_list(LoopRegs& r, u32 list)
{
    r.a0 = list;
    Scene_RunList(&r.d1, &r.d3, &r.d4, &r.d5, &r.d6, r.a0, &r.a1, &r.a2, &r.a3, &r.a4, &r.a5, &r.a6);
}

// True when the list had no pair for the current section (the game is won).
bool run_next_section(LoopRegs& r)
{
    qz::Flags cc = qz::bridge::flags_from_sr();
    Section_RunNext(&r.d1, &r.d3, &r.d4, &r.d5, &r.d6, r.a0, &r.a1, &r.a2, &r.a3, &r.a4, &r.a5, &r.a6, &cc);
    return cc.z;
}

// The lives option as the new-game settings keep it: below 0 (infinite)
// gives 9, 0 (the cartridge's count) gives 2, any other its low 16 bits.
u16 lives_setting(s32 option) { return option < 0 ? 9 : option == 0 ? 2 : u16(option); }

void start_up(LoopRegs& r)
{
    qz::flow::set_interrupt_mask(7);
    hw::port_write16(k_vdp_control, 0x8124);  // display off, V-int on
    fw_clear_work_ram();
    VDP_ClearCRAM();
    VDP_ClearVRAM();
    Snd_Init(&r.d0, &r.a5);
    RandStateWord() = 121;
    RandStateLong() = 0x004B00D3;
    r.a0 = k_start_vdp_regs;
    u16 d0w = u16(r.d0);
    VDP_LoadRegs(&d0w, &r.d7, r.a0);
    r.d0 = (r.d0 & 0xFFFF0000) | d0w;
    VIntLock() = u8(VIntLock() + 1);
    hw::port_write16(k_vdp_control, 0x8164);  // display on, V-int on
    qz::flow::set_interrupt_mask(0);

    GameSettingsRec& s = GameSettings();
    s.debug_enable = 0;
    s.new_game_flag = 1;
    s.lives = lives_setting(opt_lives());
    s.credits = 6;
    s.weapon_kind = 0;
    s.weapon_level = u16(opt_weapon_level());
    s.unused_61a = 1;
    s.unused_61c = 1;
    s.enemy_energy = 0x100;
    s.boss_energy = 0x100;
    SceneSkipLock() = 0xFF;
}

enum class Phase { power_on, title, after_attract, new_game, next_section, run_section };

}  // namespace

QZ_ROUTINE(0x009E02, Main_Start, ())
{
    LoopRegs r{};
    start_up(r);
    Phase phase = Phase::power_on;
    for (;;) {
        switch (phase) {
        case Phase::power_on:
            song(r, k_song_title);
            MusicLock() = 0xFF;
            run_list(r, k_power_on_list);
            SceneSkipLock() = 0;
            phase = Phase::title;
            break;
        case Phase::title:
            song(r, k_song_title);
            MusicLock() = 0xFF;
            Title_Run();
            if (SceneExit() == 1) {
                phase = Phase::new_game;
                break;
            }
            run_list(r, k_attract_list);
            phase = Phase::after_attract;
            break;
        case Phase::after_attract:
            phase = SceneExit() == 1 ? Phase::title : Phase::power_on;
            break;
        case Phase::new_game:
            PlayerSelect_Run();
            MusicLock() = 0;
            StartPlayer() = 0;
            SectionId() = u16(opt_start_section());
            Player_NewGameSetup(&r.a0);
            phase = Phase::next_section;
            break;
        case Phase::next_section:
            r.a0 = k_new_game_sections;
            phase = Phase::run_section;
            break;
        case Phase::run_section:
            if (run_next_section(r)) {
                song(r, k_song_endings);
                Ending_AsylumGate();
                Ending_GlacenCell();
                Ending_Epilogue();
                phase = Phase::power_on;
            } else if (SceneExit() != 2) {
                phase = Phase::next_section;
            } else {
                // All players are out. The continue scene's set-up may
                // rewrite SectionId; the one played is kept on the stack.
                song(r, k_song_continue);
                qz::flow::push_word(SectionId());
                Continue_Run();
                SectionId() = at<const qz::mem<u16>>(qz::flow::stack_pointer())->get();
                qz::flow::set_stack_pointer(qz::flow::stack_pointer() + 2);
                if (SceneExit() == 1) {
                    Player_InitRecords(&r.a0);
                    r.a0 = k_continue_sections;
                    phase = Phase::run_section;
                } else {
                    GameOver_Run();
                    phase = Phase::after_attract;
                }
            }
            break;
        }
    }
}

namespace {

void stage_intro(u32* d0, u32* d1, u32* d7, u32* a0, u16 n, u32 list)
{
    *d0 = (*d0 & 0xFFFF0000) | n;
    Sound_PlayMusic(d0, d1, d7);
    *a0 = list;
    qz::flow::jump(0x009FE6);  // the list's runner returns to the opening's caller
}

}  // namespace

QZ_ROUTINE(0x009F74, Stage_Intro1, (u32* d0, u32* d1, u32* d7, u32* a0))
{
    stage_intro(d0, d1, d7, a0, 8, 0x00A166);
}

QZ_ROUTINE(0x009F86, Stage_Intro2, (u32* d0, u32* d1, u32* d7, u32* a0))
{
    stage_intro(d0, d1, d7, a0, 12, 0x00A172);
}

QZ_ROUTINE(0x009F98, Stage_Intro3, (u32* d0, u32* d1, u32* d7, u32* a0))
{
    stage_intro(d0, d1, d7, a0, 14, 0x00A17E);
}

QZ_ROUTINE(0x009FAA, Stage_Intro4, (u32* d0, u32* d1, u32* d7, u32* a0))
{
    stage_intro(d0, d1, d7, a0, 11, 0x00A18A);
}

namespace {

// The routine of a section. The table has no count or terminator: the
// search stops at the end of its room, so an id no record names ends the
// run instead of reading past the table.
u32 section_routine(u16 id)
{
    for (u32 a = k_section_table; a < k_section_table_end; a += sizeof(SectionEntry)) {
        const SectionEntry& e = *at<const SectionEntry>(a);
        if (e.id == id) return e.routine;
    }
    qz::fatal("Section_RunNext: no record of the section table ($%06X-$%06X) names section $%04X",
              k_section_table, k_section_table_end - 1, id);
}

}  // namespace

QZ_ROUTINE(0x009FBC, Section_RunNext,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32 a0, u32* a1, u32* a2, u32* a3, u32* a4,
            u32* a5, u32* a6, qz::Flags* cc))
{
    *d1 = (*d1 & 0xFFFF0000) | SectionId();
    const u16 played = u16(*d1);
    const SectionPair* p;
    for (;; a0 += sizeof(SectionPair)) {
        p = at<const SectionPair>(a0);
        if (p->played == 0 && p->next == 0) {  // no pair: the game is won
            *cc = qz::Flags{cc->x, false, true, false, false};
            return;
        }
        if (p->played == played) break;
    }
    const u16 next = p->next;
    SectionId() = next;
    SceneFn(section_routine(next), d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
    *cc = qz::Flags{cc->x, true, false, false, false};
}

QZ_ROUTINE(0x009FE6, Scene_RunList,
           (u32* d1, u32* d3, u32* d4, u32* d5, u32* d6, u32 a0, u32* a1, u32* a2, u32* a3, u32* a4,
            u32* a5, u32* a6))
{
    for (;;) {
        const u32 scene = *at<const qz::mem<u32>>(a0);
        a0 += 4;
        if (scene == 0) return;
        qz::flow::push_long(a0);  // the list position, kept across the scene
        SceneFn(scene, d1, d3, d4, d5, d6, a1, a2, a3, a4, a5, a6);
        a0 = qz::flow::pop_long();
        if (SceneExit() != 0) return;
    }
}
