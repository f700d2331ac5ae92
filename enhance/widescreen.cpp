#include "enhance/widescreen.h"

#include "machine/kestron_vdp.h"

void ws_frame_setup() {
    kvdp_set_ws_canvas(0);
    kvdp_set_ws_extra(0);
    kvdp_set_ws_bar_black(0);
    kvdp_clear_ws_vscroll_columns();
}

void ws_line(int) {}

void ws_frame_check() {}
