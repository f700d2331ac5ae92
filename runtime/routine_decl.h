// The declaration macros of the game's routines. Each expands to the head of
// the routine's definition; the routine generator reads the same line to
// write the routine's prototype, adapter, bridge and table entry.
#pragma once

#define QZ_ROUTINE(address, name, params) void hc_##name params
#define QZ_ROUTINE_NZ(address, name, params) void hc_##name params
#define QZ_ROUTINE_R(address, name, params, type, reg) type hc_##name params
#define QZ_ROUTINE_R_NZ(address, name, params, type, reg) type hc_##name params

