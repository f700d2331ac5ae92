// Draws Dear ImGui's draw data with an SDL renderer: the font atlas becomes
// one texture, each draw command's triangles go to SDL_RenderGeometry under
// the command's clip rectangle.
#include <cstddef>
#include <vector>

#include "host/launcher/launcher_internal.h"

namespace launcher {

namespace {

SDL_Texture* s_font_texture = nullptr;
std::vector<float> s_xy;  // vertex positions in output pixels
std::vector<SDL_Vertex> s_run;

// Triangles that only take the atlas's white pixel are drawn without the
// texture. SDL's software renderer samples a large textured triangle with so
// little precision that a window's background picks up glyph pixels (and a
// few million pixels of one overrun the texture), while its untextured
// triangles are exact.
bool solid(const ImDrawVert& v, const ImVec2& white) { return v.uv.x == white.x && v.uv.y == white.y; }

SDL_Vertex vertex(const ImDrawVert& v, std::size_t i)
{
    const ImU32 c = v.col;
    return SDL_Vertex{{s_xy[i * 2], s_xy[i * 2 + 1]},
                      {Uint8(c >> IM_COL32_R_SHIFT), Uint8(c >> IM_COL32_G_SHIFT), Uint8(c >> IM_COL32_B_SHIFT),
                       Uint8(c >> IM_COL32_A_SHIFT)},
                      {v.uv.x, v.uv.y}};
}

// Draws a command's triangles in their order, in runs of solid ones and of
// textured ones.
void draw_command(SDL_Renderer* renderer, const ImDrawList* list, const ImDrawCmd& cmd, const ImVec2& white)
{
    SDL_Texture* texture = static_cast<SDL_Texture*>(cmd.GetTexID());
    const ImDrawVert* vtx = list->VtxBuffer.Data;
    const std::size_t vtx_count = std::size_t(list->VtxBuffer.Size);
    bool run_solid = false;
    s_run.clear();
    auto flush = [&] {
        if (!s_run.empty())
            SDL_RenderGeometry(renderer, run_solid ? nullptr : texture, s_run.data(), int(s_run.size()), nullptr, 0);
        s_run.clear();
    };
    for (unsigned k = 0; k + 2 < cmd.ElemCount; k += 3) {
        const ImDrawIdx* t = list->IdxBuffer.Data + cmd.IdxOffset + k;
        const std::size_t i0 = cmd.VtxOffset + t[0], i1 = cmd.VtxOffset + t[1], i2 = cmd.VtxOffset + t[2];
        if (i0 >= vtx_count || i1 >= vtx_count || i2 >= vtx_count) continue;
        const bool is_solid = solid(vtx[i0], white) && solid(vtx[i1], white) && solid(vtx[i2], white);
        if (is_solid != run_solid) {
            flush();
            run_solid = is_solid;
        }
        s_run.insert(s_run.end(), {vertex(vtx[i0], i0), vertex(vtx[i1], i1), vertex(vtx[i2], i2)});
    }
    flush();
}

}  // namespace

bool render_init(SDL_Renderer* renderer)
{
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "vantorr_sdl_geometry";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (!pixels) return false;
    // RGBA bytes in memory are SDL's ABGR8888 on a little-endian machine.
    s_font_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!s_font_texture) return false;
    SDL_UpdateTexture(s_font_texture, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(s_font_texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(s_font_texture, SDL_ScaleModeLinear);
    io.Fonts->SetTexID(static_cast<ImTextureID>(s_font_texture));
    return true;
}

void render_draw(SDL_Renderer* renderer, ImDrawData* data)
{
    if (!data || data->DisplaySize.x <= 0 || data->DisplaySize.y <= 0) return;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    const float sx = out_w / data->DisplaySize.x;
    const float sy = out_h / data->DisplaySize.y;
    const ImVec2 origin = data->DisplayPos;
    const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel;

    SDL_RenderSetScale(renderer, 1.0f, 1.0f);
    SDL_RenderSetViewport(renderer, nullptr);
    // Untextured triangles blend by the renderer's drawing mode.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vtx = list->VtxBuffer.Data;
        const int vtx_count = list->VtxBuffer.Size;
        s_xy.resize(std::size_t(vtx_count) * 2);
        for (int i = 0; i < vtx_count; ++i) {
            s_xy[std::size_t(i) * 2] = (vtx[i].pos.x - origin.x) * sx;
            s_xy[std::size_t(i) * 2 + 1] = (vtx[i].pos.y - origin.y) * sy;
        }
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset request only asks for the state set up above.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            auto pixel = [](float v, int limit) { return v > 0 ? (v < float(limit) ? int(v + 0.5f) : limit) : 0; };
            const int cx0 = pixel((cmd.ClipRect.x - origin.x) * sx, out_w);
            const int cy0 = pixel((cmd.ClipRect.y - origin.y) * sy, out_h);
            const int cx1 = pixel((cmd.ClipRect.z - origin.x) * sx, out_w);
            const int cy1 = pixel((cmd.ClipRect.w - origin.y) * sy, out_h);
            if (cx1 <= cx0 || cy1 <= cy0 || cmd.ElemCount == 0) continue;
            const SDL_Rect clip{cx0, cy0, cx1 - cx0, cy1 - cy0};
            SDL_RenderSetClipRect(renderer, &clip);

            draw_command(renderer, list, cmd, white);
        }
    }
    SDL_RenderSetClipRect(renderer, nullptr);
}

void render_shutdown()
{
    if (ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->SetTexID(nullptr);
        io.BackendRendererName = nullptr;
    }
    if (s_font_texture) SDL_DestroyTexture(s_font_texture);
    s_font_texture = nullptr;
    s_xy.clear();
    s_xy.shrink_to_fit();
    s_run.clear();
    s_run.shrink_to_fit();
}

}  // namespace launcher
