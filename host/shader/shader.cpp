// Shader presets: librashader's OpenGL filter chain, loaded at run time, on
// the SDL renderer's own OpenGL context. Every failure leaves the picture
// plain and the run going.
#include "host/shader/shader.h"

#include <SDL_opengl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/config/options.h"
#include "host/sdl/host_sdl.h"
#include "host/shader/shader_libra.h"

namespace {

// The library's entry points; each is the library's own or a no-op that
// reports success and gives empty results.
struct Libra {
    // L starts as the no-op table. load_library overwrites only the entries dlsym finds, so an
    // entry missing from the library keeps its no-op.
    PFN_libra_instance_abi_version instance_abi_version;
    PFN_libra_preset_create preset_create;
    PFN_libra_preset_free preset_free;
    PFN_libra_error_write error_write;
    PFN_libra_error_free_string error_free_string;
    PFN_libra_error_free error_free;
    PFN_libra_gl_filter_chain_create gl_filter_chain_create;
    PFN_libra_gl_filter_chain_frame gl_filter_chain_frame;
    PFN_libra_gl_filter_chain_free gl_filter_chain_free;
};

extern "C" {
std::size_t noop_abi_version() { return 0; }
// Reports no error but gives a null preset. Chain creation then gives neither a chain nor an
// error, which shader_open treats as a failure.
libra_error_t noop_preset_create(const char*, libra_shader_preset_t* out)
{
    if (out) *out = nullptr;
    return nullptr;
}
libra_error_t noop_preset_free(libra_shader_preset_t* p)
{
    if (p) *p = nullptr;
    return nullptr;
}
// Returns nonzero, so say_error prints its context without any library text.
std::int32_t noop_error_write(libra_error_t, char** out)
{
    if (out) *out = nullptr;
    return 1;
}
std::int32_t noop_error_free_string(char** out)
{
    if (out) *out = nullptr;
    return 0;
}
std::int32_t noop_error_free(libra_error_t* e)
{
    if (e) *e = nullptr;
    return 0;
}
libra_error_t noop_chain_create(libra_shader_preset_t*, libra_gl_loader_t, const filter_chain_gl_opt_t*,
                                libra_gl_filter_chain_t* out)
{
    if (out) *out = nullptr;
    return nullptr;
}
// Reports success without drawing anything.
libra_error_t noop_chain_frame(libra_gl_filter_chain_t*, std::size_t, libra_image_gl_t, libra_image_gl_t,
                               const libra_viewport_t*, const float*, const frame_gl_opt_t*)
{
    return nullptr;
}
libra_error_t noop_chain_free(libra_gl_filter_chain_t* c)
{
    if (c) *c = nullptr;
    return nullptr;
}
}  // extern "C"

// Aggregate initialisation is positional, so this order must match Libra's field order.
const Libra k_noops = {noop_abi_version, noop_preset_create, noop_preset_free,  noop_error_write,
                       noop_error_free_string, noop_error_free, noop_chain_create, noop_chain_frame,
                       noop_chain_free};
Libra L = k_noops;

// The OpenGL entry points, fetched through SDL.
#define VT_GL_FUNCS(X)                                                                                        \
    X(glGetIntegerv, void, (GLenum, GLint*))                                                                  \
    X(glGetString, const GLubyte*, (GLenum))                                                                  \
    X(glGetError, GLenum, (void))                                                                             \
    X(glIsEnabled, GLboolean, (GLenum))                                                                       \
    X(glEnable, void, (GLenum))                                                                               \
    X(glDisable, void, (GLenum))                                                                              \
    X(glGetFloatv, void, (GLenum, GLfloat*))                                                                  \
    X(glGetBooleanv, void, (GLenum, GLboolean*))                                                              \
    X(glGenTextures, void, (GLsizei, GLuint*))                                                                \
    X(glDeleteTextures, void, (GLsizei, const GLuint*))                                                       \
    X(glBindTexture, void, (GLenum, GLuint))                                                                  \
    X(glTexImage2D, void, (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))       \
    X(glTexSubImage2D, void, (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))    \
    X(glTexParameteri, void, (GLenum, GLenum, GLint))                                                         \
    X(glPixelStorei, void, (GLenum, GLint))                                                                   \
    X(glViewport, void, (GLint, GLint, GLsizei, GLsizei))                                                     \
    X(glScissor, void, (GLint, GLint, GLsizei, GLsizei))                                                      \
    X(glColorMask, void, (GLboolean, GLboolean, GLboolean, GLboolean))                                        \
    X(glClearColor, void, (GLfloat, GLfloat, GLfloat, GLfloat))                                               \
    X(glActiveTexture, void, (GLenum))                                                                        \
    X(glBlendFuncSeparate, void, (GLenum, GLenum, GLenum, GLenum))                                            \
    X(glBlendEquationSeparate, void, (GLenum, GLenum))                                                        \
    X(glUseProgram, void, (GLuint))                                                                           \
    X(glBindBuffer, void, (GLenum, GLuint))                                                                   \
    X(glBindVertexArray, void, (GLuint))                                                                      \
    X(glBindSampler, void, (GLuint, GLuint))                                                                  \
    X(glGenFramebuffers, void, (GLsizei, GLuint*))                                                            \
    X(glDeleteFramebuffers, void, (GLsizei, const GLuint*))                                                   \
    X(glBindFramebuffer, void, (GLenum, GLuint))                                                              \
    X(glFramebufferTexture2D, void, (GLenum, GLenum, GLenum, GLuint, GLint))                                  \
    X(glCheckFramebufferStatus, GLenum, (GLenum))                                                             \
    X(glBlitFramebuffer, void, (GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum))  \
    X(glGenQueries, void, (GLsizei, GLuint*))                                                                 \
    X(glDeleteQueries, void, (GLsizei, const GLuint*))                                                        \
    X(glBeginQuery, void, (GLenum, GLuint))                                                                   \
    X(glEndQuery, void, (GLenum))                                                                             \
    X(glGetQueryObjectiv, void, (GLuint, GLenum, GLint*))                                                     \
    X(glGetQueryObjectui64v, void, (GLuint, GLenum, GLuint64*))

// One function pointer per VT_GL_FUNCS entry, with OpenGL's calling convention. All stay null
// until shader_open fetches them through SDL.
struct GlTable {
#define VT_GL_FIELD(name, ret, args) ret(APIENTRY* name) args;
    VT_GL_FUNCS(VT_GL_FIELD)
#undef VT_GL_FIELD
};
GlTable G{};
// Set once every GL entry has been fetched; shader_close calls into G only when it is set.
bool s_gl_fetched = false;

// The OpenGL state the chain or the blit may disturb.
struct GlState {
    // Each field holds what save read and what restore puts back.
    GLint program, vertex_array, array_buffer, active_unit;
    // Texture units 0 to 2: each unit's 2D texture binding and sampler binding.
    GLint tex[3], sampler[3];
    GLint draw_fbo, read_fbo;
    GLint viewport[4], scissor[4];
    GLint blend_src_rgb, blend_dst_rgb, blend_src_alpha, blend_dst_alpha;
    GLint blend_eq_rgb, blend_eq_alpha;
    GLint unpack_row_length, unpack_alignment;
    GLboolean blend, scissor_test, cull_face, depth_test, stencil_test, framebuffer_srgb;
    GLboolean color_mask[4];
    GLfloat clear_color[4];

    // Reads the active unit first and switches through units 0 to 2 to read their bindings. It
    // then switches back, so saving leaves the active unit as it found it.
    void save()
    {
        G.glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        G.glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertex_array);
        G.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &array_buffer);
        G.glGetIntegerv(GL_ACTIVE_TEXTURE, &active_unit);
        for (int i = 0; i < 3; ++i) {
            G.glActiveTexture(GLenum(GL_TEXTURE0 + i));
            G.glGetIntegerv(GL_TEXTURE_BINDING_2D, &tex[i]);
            G.glGetIntegerv(GL_SAMPLER_BINDING, &sampler[i]);
        }
        G.glActiveTexture(GLenum(active_unit));
        G.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
        G.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
        G.glGetIntegerv(GL_VIEWPORT, viewport);
        G.glGetIntegerv(GL_SCISSOR_BOX, scissor);
        G.glGetIntegerv(GL_BLEND_SRC_RGB, &blend_src_rgb);
        G.glGetIntegerv(GL_BLEND_DST_RGB, &blend_dst_rgb);
        G.glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend_src_alpha);
        G.glGetIntegerv(GL_BLEND_DST_ALPHA, &blend_dst_alpha);
        G.glGetIntegerv(GL_BLEND_EQUATION_RGB, &blend_eq_rgb);
        G.glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blend_eq_alpha);
        G.glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack_row_length);
        G.glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack_alignment);
        blend = G.glIsEnabled(GL_BLEND);
        scissor_test = G.glIsEnabled(GL_SCISSOR_TEST);
        cull_face = G.glIsEnabled(GL_CULL_FACE);
        depth_test = G.glIsEnabled(GL_DEPTH_TEST);
        stencil_test = G.glIsEnabled(GL_STENCIL_TEST);
        framebuffer_srgb = G.glIsEnabled(GL_FRAMEBUFFER_SRGB);
        G.glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
        G.glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
    }

    // The active unit is set last, after units 0 to 2 are rebound, so it ends as the saved one.
    // The enable flags go back through the caps table.
    void restore() const
    {
        G.glUseProgram(GLuint(program));
        G.glBindVertexArray(GLuint(vertex_array));
        G.glBindBuffer(GL_ARRAY_BUFFER, GLuint(array_buffer));
        for (int i = 0; i < 3; ++i) {
            G.glActiveTexture(GLenum(GL_TEXTURE0 + i));
            G.glBindTexture(GL_TEXTURE_2D, GLuint(tex[i]));
            G.glBindSampler(GLuint(i), GLuint(sampler[i]));
        }
        G.glActiveTexture(GLenum(active_unit));
        G.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fbo));
        G.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fbo));
        G.glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        G.glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
        G.glBlendFuncSeparate(GLenum(blend_src_rgb), GLenum(blend_dst_rgb), GLenum(blend_src_alpha),
                              GLenum(blend_dst_alpha));
        G.glBlendEquationSeparate(GLenum(blend_eq_rgb), GLenum(blend_eq_alpha));
        G.glPixelStorei(GL_UNPACK_ROW_LENGTH, unpack_row_length);
        G.glPixelStorei(GL_UNPACK_ALIGNMENT, unpack_alignment);
        const struct {
            GLenum cap;
            GLboolean on;
        } caps[] = {{GL_BLEND, blend},           {GL_SCISSOR_TEST, scissor_test},
                    {GL_CULL_FACE, cull_face},   {GL_DEPTH_TEST, depth_test},
                    {GL_STENCIL_TEST, stencil_test}, {GL_FRAMEBUFFER_SRGB, framebuffer_srgb}};
        for (const auto& c : caps) {
            if (c.on) G.glEnable(c.cap);
            else G.glDisable(c.cap);
        }
        G.glColorMask(color_mask[0], color_mask[1], color_mask[2], color_mask[3]);
        G.glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
    }
};

// A GL timer query name and whether its result is still to be collected.
struct Query {
    GLuint name;
    bool pending;
};

// Non-null only while a chain is live; shader_draw and shader_state key on it.
libra_gl_filter_chain_t s_chain = nullptr;
// The user's on/off switch. shader_close does not touch it, so it carries over a reopen.
bool s_on = true;
// What shader_state reports when there is no chain: "none" until a preset is tried, then "no
// library" or "failed".
const char* s_status = "none";
std::string s_name;
SDL_Window* s_win = nullptr;
SDL_GLContext s_glctx = nullptr;
// The texture the picture is uploaded into, remade whenever the picture's size changes.
GLuint s_in = 0;
int s_in_w = 0, s_in_h = 0;
// The chain's output texture, sized to the destination rectangle and attached to s_fbo for the
// blit.
GLuint s_out = 0;
int s_out_w = 0, s_out_h = 0;
GLuint s_fbo = 0;
// A ring of four timer queries; s_qi is the next one to use.
Query s_q[4] = {};
int s_qi = 0;
// GPU time per timed frame in microseconds, kept for the exit summary.
std::vector<float> s_us;
// The frame number handed to the chain; it grows on every attempted frame and is never reset.
std::uint64_t s_frames = 0;
std::uint64_t s_frames_total = 0;
// Failed frames in a row; the third closes the chain for the run.
std::int32_t s_fails = 0;
bool s_lib_tried = false;
bool s_lib_ok = false;
bool s_summary_registered = false;

template <typename T>
void find(void* lib, const char* name, T* slot)
{
    // Leaves the slot as it was when the symbol is missing, so the no-op stays.
    if (void* p = dlsym(lib, name)) *slot = reinterpret_cast<T>(p);
}

// Loads librashader.so once per process by its bare name, so the dynamic
// loader's own search applies: LD_LIBRARY_PATH, the program's RUNPATH (its
// own folder), then the system's folders. No path from settings or the
// preset is ever used. Nothing but the ABI query runs before the version
// is known to be the one this layer speaks.
bool load_library()
{
    // Later calls give the first call's outcome without opening the library again.
    if (s_lib_tried) return s_lib_ok;
    s_lib_tried = true;
    L = k_noops;
    void* lib = dlopen("librashader.so", RTLD_LAZY | RTLD_LOCAL);
    if (lib) {
        // This is the only entry called before the ABI matches k_libra_abi.
        auto abi = reinterpret_cast<PFN_libra_instance_abi_version>(dlsym(lib, "libra_instance_abi_version"));
        if (abi && abi() == k_libra_abi) {
            find(lib, "libra_instance_abi_version", &L.instance_abi_version);
            find(lib, "libra_preset_create", &L.preset_create);
            find(lib, "libra_preset_free", &L.preset_free);
            find(lib, "libra_error_write", &L.error_write);
            find(lib, "libra_error_free_string", &L.error_free_string);
            find(lib, "libra_error_free", &L.error_free);
            find(lib, "libra_gl_filter_chain_create", &L.gl_filter_chain_create);
            find(lib, "libra_gl_filter_chain_frame", &L.gl_filter_chain_frame);
            find(lib, "libra_gl_filter_chain_free", &L.gl_filter_chain_free);
            s_lib_ok = true;
            return true;  // kept for the rest of the process
        }
        // A library that speaks another ABI is never called again.
        dlclose(lib);
    }
    std::fprintf(stderr,
                 "[native] shader_preset: librashader.so (ABI %d) not found beside the game: the plain picture\n",
                 int(k_libra_abi));
    return false;
}

// Given to the chain so it resolves its GL functions through SDL as well.
extern "C" const void* gl_loader(const char* name) { return SDL_GL_GetProcAddress(name); }

void clear_gl_errors()
{
    // Reads at most 16 errors, so a context that keeps reporting one cannot hold this loop
    // forever.
    for (int i = 0; i < 16 && G.glGetError() != GL_NO_ERROR; ++i) {
    }
}

void say_error(const std::string& context, libra_error_t error)
{
    char* text = nullptr;
    // Library text is printed only when error_write succeeds and gives some. A non-null error is
    // freed either way, and a null one prints the context alone.
    if (error && L.error_write(error, &text) == 0 && text) {
        std::fprintf(stderr, "[native] shader_preset: %s: %s\n", context.c_str(), text);
        L.error_free_string(&text);
    } else {
        std::fprintf(stderr, "[native] shader_preset: %s\n", context.c_str());
    }
    if (error) L.error_free(&error);
}

// Nearest filtering, clamped edges and a single level, stored RGBA8 with no initial data. The new
// texture is left bound on the current unit, which is why callers run it between save and restore.
GLuint make_tex(int w, int h)
{
    GLuint t = 0;
    G.glGenTextures(1, &t);
    G.glBindTexture(GL_TEXTURE_2D, t);
    G.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    G.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    G.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    G.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    G.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    G.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    return t;
}

// Collects the finished timer queries; wait: also those still running.
void timing_read(bool wait)
{
    // Without wait, unfinished queries are skipped until a later call. With wait, reading
    // GL_QUERY_RESULT blocks until the result is ready. Nanoseconds become microseconds.
    for (Query& q : s_q) {
        if (!q.pending) continue;
        GLint ready = 0;
        G.glGetQueryObjectiv(q.name, GL_QUERY_RESULT_AVAILABLE, &ready);
        if (!ready && !wait) continue;
        GLuint64 ns = 0;
        G.glGetQueryObjectui64v(q.name, GL_QUERY_RESULT, &ns);
        q.pending = false;
        s_us.push_back(float(double(ns) / 1000.0));
    }
}

void summary()
{
    // Runs at exit through atexit, and prints nothing when no frame went through the chain. The
    // times are sorted in a copy.
    if (s_frames_total == 0) return;
    std::vector<float> v = s_us;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    double p50 = 0, p99 = 0, max = 0;
    if (n) {
        // Index floor((n-1)*0.5) for p50 and floor(0.99*(n-1)) for p99. Example: with n = 200 they
        // are v[99] and v[197].
        p50 = v[std::size_t(double(n - 1) * 0.5)];
        p99 = v[std::size_t(0.99 * double(n - 1))];
        max = v.back();
    }
    std::fprintf(stderr,
                 "[native] shader: %llu frames through the chain, GPU time per frame (us, %zu timed): p50 %.0f "
                 "p99 %.0f max %.0f\n",
                 static_cast<unsigned long long>(s_frames_total), n, p50, p99, max);
}

bool readable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

void count_failure()
{
    // s_fails goes back to 0 on every good frame and on each open, so only three failures in a row
    // close the chain. shader_state then reports s_status, which is "failed".
    if (++s_fails >= 3) {
        std::fprintf(stderr, "[native] shader_preset: off for this run\n");
        shader_close();
    }
}

}  // namespace

void shader_close()
{
    // GL objects are deleted only when the context exists, can be made current and G was fetched.
    // Otherwise their names are just forgotten. The CPU-side state below is cleared in every case.
    if (s_glctx && s_gl_fetched) {
        bool current = SDL_GL_GetCurrentContext() == s_glctx;
        if (!current) current = SDL_GL_MakeCurrent(s_win, s_glctx) == 0;
        if (current) {
            // Waits for pending queries so their times reach s_us before the queries are deleted.
            timing_read(true);
            for (Query& q : s_q) {
                if (q.name) G.glDeleteQueries(1, &q.name);
                q = {};
            }
            if (s_chain) L.gl_filter_chain_free(&s_chain);
            if (s_fbo) G.glDeleteFramebuffers(1, &s_fbo);
            if (s_in) G.glDeleteTextures(1, &s_in);
            if (s_out) G.glDeleteTextures(1, &s_out);
            clear_gl_errors();
        }
    }
    s_chain = nullptr;
    s_in = s_out = s_fbo = 0;
    s_in_w = s_in_h = s_out_w = s_out_h = 0;
    for (Query& q : s_q) q = {};
    s_qi = 0;
    s_glctx = nullptr;
    s_win = nullptr;
}

void shader_open(SDL_Renderer* renderer)
{
    // Every open starts from nothing. An empty preset text returns early and leaves s_status as it
    // was.
    shader_close();
    const std::string text = options_shader_preset();
    if (text.empty()) return;
    if (!load_library()) {
        s_status = "no library";
        return;
    }
    // Set now so every early return below reports "failed" unless a chain is made.
    s_status = "failed";
    if (!s_summary_registered) {
        s_summary_registered = true;
        std::atexit(summary);
    }

    // The text is tried as given, then relative to the program's folder. When neither can be read,
    // the given text is kept and preset_create reports the error.
    std::string path = text;
    if (!readable(path)) {
        const std::string joined = options_exe_dir() + "/" + text;
        if (readable(joined)) path = joined;
    }
    const std::size_t cut = path.find_last_of("/\\");
    // The part after the last slash or backslash: "shaders/crt.slangp" gives "crt.slangp".
    s_name = cut == std::string::npos ? path : path.substr(cut + 1);

    SDL_RendererInfo info;
    const bool described = renderer && SDL_GetRendererInfo(renderer, &info) == 0 && info.name;
    // The chain draws with the current OpenGL context, so any renderer other than SDL's "opengl"
    // one gets the plain picture.
    if (!described || std::string(info.name) != "opengl") {
        std::fprintf(stderr, "[native] shader_preset: the renderer is %s, not OpenGL: the plain picture\n",
                     described ? info.name : "unknown");
        return;
    }
    s_win = SDL_RenderGetWindow(renderer);
    // The context current at this call is taken as the renderer's own and used for every later
    // draw and close.
    s_glctx = SDL_GL_GetCurrentContext();
    if (!s_win || !s_glctx) {
        shader_close();
        return;
    }

    // Every entry is fetched before giving up, so the log names each missing function.
    bool missing = false;
#define VT_GL_FETCH(name, ret, args)                                                                   \
    G.name = reinterpret_cast<ret(APIENTRY*) args>(SDL_GL_GetProcAddress(#name));                      \
    if (!G.name) {                                                                                     \
        std::fprintf(stderr, "[native] shader_preset: no %s in this OpenGL: the plain picture\n", #name); \
        missing = true;                                                                                \
    }
    VT_GL_FUNCS(VT_GL_FETCH)
#undef VT_GL_FETCH
    if (missing) {
        shader_close();
        return;
    }
    s_gl_fetched = true;

    GLint major = 0, minor = 0;
    // If these queries fail, the zeros stay and the check below rejects the context;
    // clear_gl_errors drops the error. Example: 4.6 gives 46 and passes, 3.2 gives 32 and fails.
    G.glGetIntegerv(GL_MAJOR_VERSION, &major);
    G.glGetIntegerv(GL_MINOR_VERSION, &minor);
    clear_gl_errors();
    if (major * 10 + minor < 33) {
        const GLubyte* v = G.glGetString(GL_VERSION);
        std::fprintf(stderr, "[native] shader_preset: OpenGL %s; presets need 3.3: the plain picture\n",
                     v ? reinterpret_cast<const char*>(v) : "?");
        shader_close();
        return;
    }

    libra_shader_preset_t preset = nullptr;
    if (libra_error_t e = L.preset_create(path.c_str(), &preset)) {
        say_error("can't load " + path + ", the plain picture", e);
        shader_close();
        return;
    }

    // Chain creation may change GL bindings and state the SDL renderer keeps, so it runs between
    // save and restore.
    GlState saved;
    saved.save();
    filter_chain_gl_opt_t opt{};
    opt.version = k_libra_options_version;
    opt.glsl_version = 330;
    opt.use_dsa = false;
    opt.force_no_mipmaps = false;
    opt.disable_cache = false;
    libra_error_t e = L.gl_filter_chain_create(&preset, gl_loader, &opt, &s_chain);
    saved.restore();
    clear_gl_errors();
    // The preset is freed here if creation left it non-null, on success as well as on failure.
    if (preset) L.preset_free(&preset);
    if (e) {
        say_error("can't compile " + path + ", the plain picture", e);
        // Cleared before shader_close so close does not free a chain that failed to be created.
        s_chain = nullptr;
        shader_close();
        return;
    }
    if (!s_chain) {
        // A library whose create gave neither a chain nor an error (its
        // missing entry's stand-in) has nothing to draw with.
        say_error("can't compile " + path + ", the plain picture", nullptr);
        shader_close();
        return;
    }

    // The four timer queries are made only once a chain exists.
    for (Query& q : s_q) {
        G.glGenQueries(1, &q.name);
        q.pending = false;
    }
    s_qi = 0;
    s_fails = 0;
    std::fprintf(stderr, "[native] shader_preset: %s (OpenGL %d.%d)\n", path.c_str(), major, minor);
}

bool shader_draw(SDL_Renderer* renderer, const std::uint32_t* pixels, int stride, int w, int h,
                 const SDL_Rect& rect)
{
    // Returns true only when the chain drew the picture into rect; false leaves the caller to draw
    // it plain.
    if (!s_chain || !s_on || w <= 0 || h <= 0 || rect.w <= 0 || rect.h <= 0 || !pixels) return false;
    int out_w = 0, out_h = 0;
    // The output height is needed to turn rect's top-down rows into GL's bottom-up ones.
    if (SDL_GetRendererOutputSize(renderer, &out_w, &out_h) != 0 || out_h < 1) return false;
    // Makes SDL submit its queued drawing first, so it lands before the direct GL calls below.
    SDL_RenderFlush(renderer);
    if (SDL_GL_GetCurrentContext() != s_glctx && SDL_GL_MakeCurrent(s_win, s_glctx) != 0) return false;

    GlState saved;
    saved.save();
    // Example: a picture changing from 320x224 to 256x224 remakes the input texture.
    if (w != s_in_w || h != s_in_h) {
        if (s_in) G.glDeleteTextures(1, &s_in);
        s_in = make_tex(w, h);
        s_in_w = w;
        s_in_h = h;
    }
    bool complete = true;
    // The output texture and its attachment are redone only when rect's size changes. Completeness
    // is checked only then, so an unchanged size keeps complete true.
    if (rect.w != s_out_w || rect.h != s_out_h) {
        if (s_out) G.glDeleteTextures(1, &s_out);
        s_out = make_tex(rect.w, rect.h);
        s_out_w = rect.w;
        s_out_h = rect.h;
        if (!s_fbo) G.glGenFramebuffers(1, &s_fbo);
        G.glBindFramebuffer(GL_READ_FRAMEBUFFER, s_fbo);
        G.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s_out, 0);
        complete = G.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }

    G.glActiveTexture(GL_TEXTURE0);
    G.glBindTexture(GL_TEXTURE_2D, s_in);
    // Row length is in pixels, so stride counts pixels. Example: a 320-wide picture in 512-pixel
    // rows uploads 320 pixels from each row.
    G.glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
    G.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    G.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    G.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    // Collects finished timings without waiting.
    timing_read(false);

    libra_error_t frame_error = nullptr;
    bool frame_ok = false;
    if (complete) {
        Query& q = s_q[s_qi];
        // A query whose last result is still pending is not reused; that frame goes untimed
        // instead of waiting for it.
        const bool timed = q.name && !q.pending;
        if (timed) G.glBeginQuery(GL_TIME_ELAPSED, q.name);
        const libra_image_gl_t in = {s_in, GL_RGBA8, std::uint32_t(w), std::uint32_t(h)};
        const libra_image_gl_t out = {s_out, GL_RGBA8, std::uint32_t(rect.w), std::uint32_t(rect.h)};
        frame_gl_opt_t fo{};
        fo.version = k_libra_options_version;
        fo.clear_history = false;
        fo.frame_direction = 1;
        fo.rotation = 0;
        fo.total_subframes = 1;
        fo.current_subframe = 1;
        fo.aspect_ratio = 0.0f;
        fo.frames_per_second = 59.92f;
        fo.frametime_delta = 0.0f;
        // s_frames counts every attempt, good or failed.
        frame_error = L.gl_filter_chain_frame(&s_chain, std::size_t(s_frames++), in, out, nullptr, nullptr, &fo);
        frame_ok = frame_error == nullptr;
        if (frame_ok) {
            G.glBindFramebuffer(GL_READ_FRAMEBUFFER, s_fbo);
            G.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            // Blits obey the scissor test and colour mask, so both are opened before the blit;
            // restore puts them back.
            G.glDisable(GL_SCISSOR_TEST);
            G.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // Destination rows run from out_h - rect.y down to out_h - rect.y - rect.h, so rows
            // are mapped in reverse. Example: out_h 1080 with rect y 60, h 960 gives 1020 down to
            // 60.
            G.glBlitFramebuffer(0, 0, rect.w, rect.h, rect.x, out_h - rect.y, rect.x + rect.w,
                                out_h - rect.y - rect.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        if (timed) {
            G.glEndQuery(GL_TIME_ELAPSED);
            q.pending = true;
            // The ring moves on only after a timed frame.
            s_qi = (s_qi + 1) % 4;
        }
    }

    // Restored before any return so the renderer finds its state as it left it.
    saved.restore();
    // One error is kept for the check below and the rest are drained.
    const GLenum gl_error = G.glGetError();
    clear_gl_errors();

    // A framebuffer that is not complete closes the chain at once, without the three-failure
    // allowance.
    if (!complete) {
        std::fprintf(stderr, "[native] shader_preset: no %dx%d output framebuffer: the plain picture\n", rect.w,
                     rect.h);
        shader_close();
        return false;
    }
    // A library error and a GL error each count toward the three failures in a row.
    if (!frame_ok) {
        say_error("a frame failed", frame_error);
        count_failure();
        return false;
    }
    if (gl_error != GL_NO_ERROR) {
        std::fprintf(stderr, "[native] shader_preset: a frame failed: GL error 0x%04x\n", unsigned(gl_error));
        count_failure();
        return false;
    }
    ++s_frames_total;
    s_fails = 0;
    return true;
}

void shader_toggle()
{
    // Only a live chain can be switched. A name that makes the message longer than 47 characters
    // is cut to 44 plus "...", and the message is uppercased.
    if (s_chain) {
        s_on = !s_on;
        if (!s_on) {
            host_osd("SHADER: OFF");
            return;
        }
        std::string said = "SHADER: " + s_name;
        if (said.size() > 47) said = said.substr(0, 44) + "...";
        for (char& c : said) c = char(std::toupper(static_cast<unsigned char>(c)));
        host_osd(said.c_str());
        return;
    }
    // Without a chain, the message tells apart no preset set from a preset that failed to load.
    host_osd(options_shader_preset().empty() ? "NO SHADER PRESET SET" : "SHADER PRESET NOT LOADED");
}

const char* shader_state()
{
    // "on" or "toggled off" while a chain lives; otherwise the reason kept in s_status.
    if (s_chain) return s_on ? "on" : "toggled off";
    return s_status;
}

// Counts only frames the chain drew successfully.
std::uint64_t shader_frames() { return s_frames_total; }
