// The game fiber: the main thread converted into a fiber, one created fiber
// with its own guarded stack, switches between the two, and byte images of
// the suspended fiber's stack for snapshots within this process.
#pragma once
#include <cstddef>
#include <cstdint>

struct Fiber;

Fiber* fiber_convert_thread();
Fiber* fiber_create(std::size_t minimum_stack, std::size_t stack, void (*entry)(void*), void* argument);
void fiber_switch(Fiber* target);
Fiber* fiber_current();
void fiber_destroy(Fiber* fiber);
void fiber_revert_thread();
int fiber_reset(Fiber* fiber, void (*entry)(void*), void* argument);
std::size_t fiber_snapshot_bound(Fiber* fiber);
std::size_t fiber_snapshot_save(Fiber* fiber, void* destination, std::size_t capacity);
int fiber_snapshot_load(Fiber* fiber, const void* source, std::size_t size);
int fiber_stack_range(Fiber* fiber, void** low, void** high);
[[noreturn]] void fiber_fatal(const char* message);

// The layout of a created fiber's mapping, for checks.
struct FiberLayout {
    void* mapping;
    std::size_t mapping_length, header_size, page_size, guard_size;
};
bool fiber_layout(Fiber* fiber, FiberLayout* out);

inline constexpr std::uint32_t k_fiber_magic = 0x46494252;
inline constexpr std::uint32_t k_fiber_snapshot_magic = 0x46534E50;
inline constexpr std::size_t k_fiber_snapshot_header = 112;
