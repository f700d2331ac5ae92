// Host sprite table: sprites past the console's limits, drawn by the video
// model after the chip's own. For now the table stays empty.
#pragma once

// Clears the host-sprite state and sends an empty host table to the video model.
void spr_host_power_on();
