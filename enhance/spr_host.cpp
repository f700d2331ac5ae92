#include "enhance/spr_host.h"

#include "machine/kestron_vdp.h"

void spr_host_power_on() { kvdp_set_host_sat(nullptr, 0); }
