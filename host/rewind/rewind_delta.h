// The rewind delta: the bytes that rebuild one snapshot from another (for
// rewind, the state of the frame before from the state one frame newer).
// Per section, a length and a mode (raw, or XOR against the base's section
// of the same index and length), then runs of zero bytes and literals.
// Deltas live only in memory.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/state.h"

// Appends value as LEB128 (7 bits a byte, low group first; at most 10 bytes).
void put_var(std::vector<std::uint8_t>& out, std::uint64_t value);

// Appends the delta of cur against base to out (the caller passes it empty).
void encode(const Snapshot& cur, const Snapshot& base, std::vector<std::uint8_t>& out);

// Rebuilds into out the snapshot the delta was encoded from, given the same
// base. True only when the whole delta is well formed, agrees with base and
// is consumed exactly; on false out holds a partial result that must not be
// loaded. out keeps its capacity between calls.
bool decode(const Snapshot& base, const std::vector<std::uint8_t>& delta, Snapshot& out);

// Encodes and decodes 200 random snapshot pairs, plain and damaged; prints
// "[rewind] selftest: N of 400 checks failed" and returns 0 when none did.
int rewind_selftest();
