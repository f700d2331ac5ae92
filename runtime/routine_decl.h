// The declaration macros of the game's routines. Each expands to the head of
// the routine's definition; the routine generator reads the same line to
// write the routine's prototype, adapter, bridge and table entry.
//
// A placeholder stands for a routine not written yet, with the binding the
// real routine will have: it declares the prototype only (its callers
// compile against it), and the generator gives it a body that ends the run
// naming it, unless a definition at its address is among the program's
// sources. It lives in the placeholders.cpp of the subsystem that will own
// the routine; whoever writes the routine deletes its placeholder.
#pragma once

#define QZ_ROUTINE(address, name, params) void hc_##name params
#define QZ_ROUTINE_NZ(address, name, params) void hc_##name params
#define QZ_ROUTINE_R(address, name, params, type, reg) type hc_##name params
#define QZ_ROUTINE_R_NZ(address, name, params, type, reg) type hc_##name params

#define QZ_PLACEHOLDER(address, name, params) void hc_##name params;
#define QZ_PLACEHOLDER_NZ(address, name, params) void hc_##name params;
#define QZ_PLACEHOLDER_R(address, name, params, type, reg) type hc_##name params;
#define QZ_PLACEHOLDER_R_NZ(address, name, params, type, reg) type hc_##name params;
