// The call forms of librashader's published C interface that the preset
// chain uses, written from its documented ABI (version 2): opaque handles,
// an error handle that is null on success, and plain option records.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

using libra_error_t = void*;            // null: success
using libra_shader_preset_t = void*;
using libra_gl_filter_chain_t = void*;
using libra_gl_loader_t = const void* (*)(const char* name);

// The image form the frame call takes by value, once for the source picture and once for the
// output target.
struct libra_image_gl_t {
    std::uint32_t handle;  // texture name
    std::uint32_t format;  // internal format, GL_RGBA8
    std::uint32_t width;
    std::uint32_t height;
};

// Passed by pointer to the frame call next to the output image; the position is in floats and the
// size in whole pixels.
struct libra_viewport_t {
    float x;
    float y;
    std::uint32_t width;
    std::uint32_t height;
};

// Options passed by pointer to the GL chain create call. Like the frame options, it starts with a
// 64-bit version field.
struct filter_chain_gl_opt_t {
    std::uint64_t version;
    std::uint16_t glsl_version;
    bool use_dsa;
    bool force_no_mipmaps;
    bool disable_cache;
};

// Options passed by pointer to the frame call. Only frame_direction is signed; the subframe fields
// give a count and a position within it.
struct frame_gl_opt_t {
    std::uint64_t version;
    bool clear_history;
    std::int32_t frame_direction;
    std::uint32_t rotation;
    std::uint32_t total_subframes;
    std::uint32_t current_subframe;
    float aspect_ratio;
    float frames_per_second;
    float frametime_delta;
};

using PFN_libra_instance_abi_version = std::size_t (*)();
using PFN_libra_preset_create = libra_error_t (*)(const char* filename, libra_shader_preset_t* out);
using PFN_libra_preset_free = libra_error_t (*)(libra_shader_preset_t* preset);
using PFN_libra_error_write = std::int32_t (*)(libra_error_t error, char** out);
using PFN_libra_error_free_string = std::int32_t (*)(char** out);
using PFN_libra_error_free = std::int32_t (*)(libra_error_t* error);
using PFN_libra_gl_filter_chain_create = libra_error_t (*)(libra_shader_preset_t* preset,
                                                           libra_gl_loader_t loader,
                                                           const filter_chain_gl_opt_t* options,
                                                           libra_gl_filter_chain_t* out);
using PFN_libra_gl_filter_chain_frame = libra_error_t (*)(libra_gl_filter_chain_t* chain,
                                                          std::size_t frame_count, libra_image_gl_t image,
                                                          libra_image_gl_t out,
                                                          const libra_viewport_t* viewport,
                                                          const float* mvp, const frame_gl_opt_t* options);
using PFN_libra_gl_filter_chain_free = libra_error_t (*)(libra_gl_filter_chain_t* chain);

}  // extern "C"

// The ABI number these declarations follow, of the same size_t type that the
// libra_instance_abi_version call returns.
inline constexpr std::size_t k_libra_abi = 2;
// A uint64, the same type as the version field that leads both option records.
inline constexpr std::uint64_t k_libra_options_version = 5;
