// A stand-in librashader.so for the tests: it answers the ABI query with
// FAKE_ABI, writes one line per call into the file FAKE_LIBRA_LOG names, and
// fails the calls FAKE_LIBRA_FAIL names ("preset", "create", "frame"). Its
// frame fills the output texture with opaque green through the loader's GL.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/shader/shader_libra.h"

namespace {

// Appends one line per call to the log. With FAKE_LIBRA_LOG unset or empty, or the file not
// opening, the line is dropped and the call goes on.
void note(const std::string& line)
{
    const char* path = std::getenv("FAKE_LIBRA_LOG");
    if (!path || !*path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

// A plain substring test, so one variable can name several calls: "preset,frame" fails both the
// preset load and every frame.
bool fails(const char* what)
{
    const char* f = std::getenv("FAKE_LIBRA_FAIL");
    return f && std::strstr(f, what);
}

// Errors are heap copies made with strdup, so libra_error_free and libra_error_free_string release
// them with free.
libra_error_t error(const char* text) { return strdup(text); }

// Saved by a successful chain create and read by gl() when a frame draws.
libra_gl_loader_t s_loader = nullptr;
// Only the addresses of these two matter: they are handed out as handles, and the log prints 1
// when the caller passes the same handle back.
int s_chain_token = 0;
int s_preset_token = 0;

using GenFb = void (*)(int, unsigned*);
using BindFb = void (*)(unsigned, unsigned);
using FbTex = void (*)(unsigned, unsigned, unsigned, unsigned, int);
using Viewport = void (*)(int, int, int, int);
using ClearColor = void (*)(float, float, float, float);
using Clear = void (*)(unsigned);
using DelFb = void (*)(int, const unsigned*);

// Looks up a GL entry point by name through the caller's loader and casts it to the signature F.
template <typename F>
F gl(const char* name)
{
    return reinterpret_cast<F>(const_cast<void*>(s_loader(name)));
}

}  // namespace

extern "C" {

std::size_t libra_instance_abi_version()
{
    note("abi_version");
    // FAKE_ABI comes from the build, so one source can give libraries of different ABIs.
    return FAKE_ABI;
}

libra_error_t libra_preset_create(const char* filename, libra_shader_preset_t* out)
{
    note(std::string("preset_create ") + filename);
    if (fails("preset")) return error("fake: no preset");
    *out = &s_preset_token;
    return nullptr;
}

// The handle is a static token, so nothing is released; it is only cleared.
libra_error_t libra_preset_free(libra_shader_preset_t* preset)
{
    note("preset_free");
    *preset = nullptr;
    return nullptr;
}

std::int32_t libra_error_write(libra_error_t e, char** out)
{
    *out = strdup(static_cast<const char*>(e));
    return 0;
}

std::int32_t libra_error_free_string(char** out)
{
    std::free(*out);
    *out = nullptr;
    return 0;
}

std::int32_t libra_error_free(libra_error_t* e)
{
    std::free(*e);
    *e = nullptr;
    return 0;
}

// The logged line records whether the preset is the handle preset_create gave out, plus the option
// fields the caller passed, so a test can check them word for word.
libra_error_t libra_gl_filter_chain_create(libra_shader_preset_t* preset, libra_gl_loader_t loader,
                                           const filter_chain_gl_opt_t* o, libra_gl_filter_chain_t* out)
{
    char line[160];
    std::snprintf(line, sizeof line, "chain_create preset=%d version=%llu glsl=%u dsa=%d nomip=%d nocache=%d",
                  *preset == &s_preset_token, static_cast<unsigned long long>(o->version), o->glsl_version,
                  o->use_dsa, o->force_no_mipmaps, o->disable_cache);
    note(line);
    if (fails("create")) return error("fake: no chain");
    s_loader = loader;
    *out = &s_chain_token;
    return nullptr;
}

// The frame number, sizes and options are logged before any failure is returned, so a refused
// frame still shows in the log.
libra_error_t libra_gl_filter_chain_frame(libra_gl_filter_chain_t* chain, std::size_t count, libra_image_gl_t in,
                                          libra_image_gl_t out, const libra_viewport_t*, const float*,
                                          const frame_gl_opt_t* o)
{
    char line[200];
    std::snprintf(line, sizeof line, "frame %zu chain=%d in=%ux%u out=%ux%u version=%llu fps=%.2f sub=%u/%u dir=%d",
                  count, *chain == &s_chain_token, in.width, in.height, out.width, out.height,
                  static_cast<unsigned long long>(o->version), double(o->frames_per_second), o->current_subframe,
                  o->total_subframes, o->frame_direction);
    note(line);
    if (fails("frame")) return error("fake: frame refused");
    auto gen = gl<GenFb>("glGenFramebuffers");
    auto bind = gl<BindFb>("glBindFramebuffer");
    auto attach = gl<FbTex>("glFramebufferTexture2D");
    auto viewport = gl<Viewport>("glViewport");
    auto clear_color = gl<ClearColor>("glClearColor");
    auto clear = gl<Clear>("glClear");
    auto del = gl<DelFb>("glDeleteFramebuffers");
    // A temporary framebuffer with the output texture as its colour attachment makes the clear
    // below paint that texture opaque green.
    unsigned fb = 0;
    gen(1, &fb);
    bind(0x8D40 /* GL_FRAMEBUFFER */, fb);
    attach(0x8D40, 0x8CE0 /* GL_COLOR_ATTACHMENT0 */, 0x0DE1 /* GL_TEXTURE_2D */, out.handle, 0);
    viewport(0, 0, int(out.width), int(out.height));
    clear_color(0.0f, 1.0f, 0.0f, 1.0f);
    clear(0x4000 /* GL_COLOR_BUFFER_BIT */);
    // Framebuffer 0 is bound again before the delete, so the caller's later drawing goes to the
    // default framebuffer.
    bind(0x8D40, 0);
    del(1, &fb);
    return nullptr;
}

// Only clears the handle; the chain is a static token.
libra_error_t libra_gl_filter_chain_free(libra_gl_filter_chain_t* chain)
{
    note("chain_free");
    *chain = nullptr;
    return nullptr;
}

}  // extern "C"
