// Draws Dear ImGui's draw data with an SDL renderer: the font atlas becomes
// one texture, each draw command one SDL_RenderGeometryRaw call under its
// clip rectangle.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "host/launcher_internal.h"

namespace launcher {

namespace {

// The font atlas texture, created by render_init and destroyed by render_shutdown. Its pointer is
// also the atlas's ImTextureID, so text draw commands hand it back through GetTexID.
SDL_Texture* s_font_texture = nullptr;
std::vector<float> s_xy;  // vertex positions in output pixels
// Triangle list for commands that need splitting, three vertices per triangle and no indices. It
// is reused across commands so its capacity stays.
std::vector<SDL_Vertex> s_split;

// SDL's software renderer goes wrong on textured triangles of a few million
// pixels (a window's background at a large scale), so triangles wider or
// taller than this are drawn in pieces.
constexpr float k_max_side = 1024.0f;

// Compares the bounding box of the three output positions, so a long thin triangle counts as too
// large when either its width or its height exceeds k_max_side.
bool too_large(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c)
{
    const float x0 = std::min({a.position.x, b.position.x, c.position.x});
    const float x1 = std::max({a.position.x, b.position.x, c.position.x});
    const float y0 = std::min({a.position.y, b.position.y, c.position.y});
    const float y1 = std::max({a.position.y, b.position.y, c.position.y});
    return x1 - x0 > k_max_side || y1 - y0 > k_max_side;
}

// Builds one SDL vertex for an index of cmd, counted from the command's VtxOffset. The position
// comes from s_xy, so s_xy must already hold this list's converted positions; colour and texture
// coordinates come from ImGui's vertex.
SDL_Vertex vertex(const ImDrawList* list, const ImDrawCmd& cmd, ImDrawIdx index)
{
    const std::size_t i = std::size_t(cmd.VtxOffset) + index;
    const ImDrawVert& v = list->VtxBuffer.Data[i];
    // Each channel is shifted down by ImGui's shift constant and truncated to 8 bits by the Uint8
    // cast.
    const ImU32 c = v.col;
    return SDL_Vertex{{s_xy[i * 2], s_xy[i * 2 + 1]},
                      {Uint8(c >> IM_COL32_R_SHIFT), Uint8(c >> IM_COL32_G_SHIFT), Uint8(c >> IM_COL32_B_SHIFT),
                       Uint8(c >> IM_COL32_A_SHIFT)},
                      {v.uv.x, v.uv.y}};
}

// One oversized triangle sends the whole command down the split path. Trailing indices short of a
// full triangle are skipped.
bool has_large_triangle(const ImDrawList* list, const ImDrawCmd& cmd)
{
    for (unsigned k = 0; k + 2 < cmd.ElemCount; k += 3) {
        const ImDrawIdx* t = list->IdxBuffer.Data + cmd.IdxOffset + k;
        if (too_large(vertex(list, cmd, t[0]), vertex(list, cmd, t[1]), vertex(list, cmd, t[2]))) return true;
    }
    return false;
}

// Positions and texture coordinates average exactly. Colour channels average with halves rounded
// up, e.g. 10 and 13 give (10 + 13 + 1) / 2 = 12.
SDL_Vertex middle(const SDL_Vertex& a, const SDL_Vertex& b)
{
    auto mid8 = [](Uint8 p, Uint8 q) { return Uint8((p + q + 1) / 2); };
    return SDL_Vertex{{(a.position.x + b.position.x) * 0.5f, (a.position.y + b.position.y) * 0.5f},
                      {mid8(a.color.r, b.color.r), mid8(a.color.g, b.color.g), mid8(a.color.b, b.color.b),
                       mid8(a.color.a, b.color.a)},
                      {(a.tex_coord.x + b.tex_coord.x) * 0.5f, (a.tex_coord.y + b.tex_coord.y) * 0.5f}};
}

// Splits a triangle at its edges' middles until each piece is small enough
// (a few levels for any triangle the window can hold).
void split(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, int depth)
{
    // Depth 8 bounds the recursion. Sides halve at each level, so a side up to 1024 × 256 = 262144
    // pixels still ends within the limit, and one triangle yields at most 4^8 = 65536 pieces.
    if (depth >= 8 || !too_large(a, b, c)) {
        s_split.insert(s_split.end(), {a, b, c});
        return;
    }
    // The three corner triangles plus the middle one cover the original exactly, each with half
    // its width and height.
    const SDL_Vertex ab = middle(a, b), bc = middle(b, c), ca = middle(c, a);
    split(a, ab, ca, depth + 1);
    split(ab, b, bc, depth + 1);
    split(ca, bc, c, depth + 1);
    split(ab, bc, ca, depth + 1);
}

}  // namespace

// Returns false when the atlas has no pixels or the texture cannot be created. The atlas gets its
// texture ID only on success.
bool render_init(SDL_Renderer* renderer)
{
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "vantorr_sdl_geometry";
    // Declares that commands may carry a nonzero VtxOffset, which vertex() and the raw draw call
    // both honour, so ImGui may draw lists beyond the 16-bit index range.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    if (!pixels) return false;
    // RGBA bytes in memory are SDL's ABGR8888 on a little-endian machine.
    s_font_texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!s_font_texture) return false;
    // The pitch is w * 4 bytes, one RGBA32 pixel per atlas texel with no row padding.
    SDL_UpdateTexture(s_font_texture, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(s_font_texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(s_font_texture, SDL_ScaleModeLinear);
    io.Fonts->SetTexID(static_cast<ImTextureID>(s_font_texture));
    return true;
}

void render_draw(SDL_Renderer* renderer, ImDrawData* data)
{
    // A zero or negative display size would make the scale factors below infinite, so nothing is
    // drawn.
    if (!data || data->DisplaySize.x <= 0 || data->DisplaySize.y <= 0) return;
    int out_w = 0, out_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 || out_w <= 0 || out_h <= 0) return;
    // Output pixels per ImGui unit; e.g. a 1280 × 720 display on a 2560 × 1440 output gives sx =
    // sy = 2.
    const float sx = out_w / data->DisplaySize.x;
    const float sy = out_h / data->DisplaySize.y;
    const ImVec2 origin = data->DisplayPos;

    // Clears any scale and viewport, so the positions and clip rectangles computed here land on
    // output pixels as they stand.
    SDL_RenderSetScale(renderer, 1.0f, 1.0f);
    SDL_RenderSetViewport(renderer, nullptr);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const ImDrawVert* vtx = list->VtxBuffer.Data;
        const int vtx_count = list->VtxBuffer.Size;
        // Positions are converted once per list, because all commands of a list share its vertex
        // buffer.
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
            const float x0 = (cmd.ClipRect.x - origin.x) * sx, y0 = (cmd.ClipRect.y - origin.y) * sy;
            const float x1 = (cmd.ClipRect.z - origin.x) * sx, y1 = (cmd.ClipRect.w - origin.y) * sy;
            // Start edges truncate and end edges round, then both clamp to the output. E.g. with
            // sx = 2, a clip from 10.4 to 100.6 becomes 20.8 to 201.2, which gives columns 20 to
            // 200.
            const int cx0 = x0 < 0 ? 0 : int(x0), cy0 = y0 < 0 ? 0 : int(y0);
            const int cx1 = x1 > out_w ? out_w : int(x1 + 0.5f), cy1 = y1 > out_h ? out_h : int(y1 + 0.5f);
            if (cx1 <= cx0 || cy1 <= cy0 || cmd.ElemCount == 0) continue;
            // A vertex offset past the list's buffer would read outside s_xy and VtxBuffer.
            if (int(cmd.VtxOffset) >= vtx_count) continue;
            const SDL_Rect clip{cx0, cy0, cx1 - cx0, cy1 - cy0};
            SDL_RenderSetClipRect(renderer, &clip);

            SDL_Texture* texture = static_cast<SDL_Texture*>(cmd.GetTexID());
            // Split pieces go to SDL_RenderGeometry as a plain triangle list of copied vertices,
            // not through the shared buffers.
            if (has_large_triangle(list, cmd)) {
                s_split.clear();
                for (unsigned k = 0; k + 2 < cmd.ElemCount; k += 3) {
                    const ImDrawIdx* t = list->IdxBuffer.Data + cmd.IdxOffset + k;
                    split(vertex(list, cmd, t[0]), vertex(list, cmd, t[1]), vertex(list, cmd, t[2]), 0);
                }
                SDL_RenderGeometry(renderer, texture, s_split.data(), int(s_split.size()), nullptr, 0);
                continue;
            }
            // The raw call reads positions from s_xy, and colours and uvs straight from ImGui's
            // vertices with a stride of sizeof(ImDrawVert). All three start at VtxOffset, so the
            // indices stay relative to it and the vertex count runs to the list's end.
            const ImDrawVert* first = vtx + cmd.VtxOffset;
            // ImGui's packed colour is R, G, B, A in memory, as SDL_Color.
            SDL_RenderGeometryRaw(renderer, texture, s_xy.data() + std::size_t(cmd.VtxOffset) * 2,
                                  int(sizeof(float) * 2), reinterpret_cast<const SDL_Color*>(&first->col),
                                  int(sizeof(ImDrawVert)), &first->uv.x, int(sizeof(ImDrawVert)),
                                  vtx_count - int(cmd.VtxOffset), list->IdxBuffer.Data + cmd.IdxOffset,
                                  int(cmd.ElemCount), int(sizeof(ImDrawIdx)));
        }
    }
    // Leaves the renderer unclipped for whatever draws after the UI.
    SDL_RenderSetClipRect(renderer, nullptr);
}

void render_shutdown()
{
    // The atlas's texture ID is cleared before the texture is destroyed, so ImGui keeps no pointer
    // to it. This is skipped once no ImGui context exists.
    if (ImGui::GetCurrentContext()) {
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->SetTexID(nullptr);
        io.BackendRendererName = nullptr;
    }
    if (s_font_texture) SDL_DestroyTexture(s_font_texture);
    s_font_texture = nullptr;
    s_xy.clear();
    // shrink_to_fit gives back the buffers' capacity as well as their contents.
    s_xy.shrink_to_fit();
    s_split.clear();
    s_split.shrink_to_fit();
}

}  // namespace launcher
