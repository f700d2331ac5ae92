#include "enhance/ws_draw.h"

#include "machine/kestron_vdp.h"

void ws_draw_power_on() { kvdp_set_host_sprites(nullptr, nullptr); }
