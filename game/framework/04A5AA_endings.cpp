// The ending's cell and epilogue scenes: each sets up its picture and the
// text font and spawns a narrator whose script in the ROM types a text and
// ends the scene. Start never ends them. The narrator's text step keeps
// the typewriter going while it runs and uploads the text map every call.
#include "game/framework/framework.h"
#include "game/hud/hud.h"
#include "qz_routines.h"

namespace {

void narrator_scene(u32 desc, u32 job, u16 font, SceneSpawnFn narrator)
{
    SceneRegs r = scene_load();
    scene_setup(r, desc, job);
    scene_font(r, font);
    scene_spawn(r, narrator);
    scene_enter_loop(r, k_loop_unskippable);
}

// One call of a narrator's text step; the typewriter's position rides in
// D6, D7 and A0 between calls.
void text_step(u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0)
{
    if (TypewriterOn() != 0) TextMap_Run(d0, d1, d6, d7, a0);
    LowWord w3(*d3), w4(*d4), w5(*d5), w6(*d6), w7(*d7);
    TextMap_Upload(d0, d1, d2, &w3, &w4, &w5, &w6, &w7, a0);
}

}  // namespace

// --- the epilogue ---

QZ_ROUTINE(0x04A5AA, Ending_Epilogue, ())
{
    narrator_scene(0x04A52A, 0x04A54E, 0xE42E, Ending_SpawnEpilogueNarrator);
}

QZ_ROUTINE(0x04A5D0, Ending_SpawnEpilogueNarrator,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A5DC, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x04A5E8, Ending_EpilogueTextStep,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0))
{
    text_step(d0, d1, d2, d3, d4, d5, d6, d7, a0);
    scene_script_at(0x04A5FE);
}

// --- the boss's cell ---

QZ_ROUTINE(0x04A626, Ending_GlacenCell, ())
{
    narrator_scene(0x04A53C, 0x04A572, 0xE3AE, Ending_SpawnCellNarrator);
}

// The snow globe is spawned by the narrator's script.
QZ_ROUTINE(0x04A64C, Ending_SpawnSnowGlobe,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A658, false, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x04A71C, Ending_SpawnCellNarrator,
           (u32* d0, u16* d1, u16 d4, u16 d5, u32* d7, u32* a0, u32* a2, u32* a3, u32* a4, u32* a5, u32* a6))
{
    scene_spawn_actor(0x04A728, true, d0, d1, d4, d5, d7, a0, a2, a3, a4, a5, a6);
}

QZ_ROUTINE(0x04A734, Ending_CellTextStep,
           (u32* d0, u32* d1, u32* d2, u32* d3, u32* d4, u32* d5, u32* d6, u32* d7, u32* a0))
{
    text_step(d0, d1, d2, d3, d4, d5, d6, d7, a0);
    scene_script_at(0x04A74A);
}
