// A register program that keys all six FM channels with four-operator
// voices, the LFO running and every channel modulated by it, written
// through w(part, register, value).
#pragma once
#include <cstdint>

template <class Write>
void fm_key_all_channels(Write&& w)
{
    w(0, 0x22, 0x0B);  // LFO on
    for (unsigned ch = 0; ch < 6; ++ch) {
        unsigned part = ch / 3, c = ch % 3;
        w(part, 0xB0 + c, (3 << 3) | ch);
        w(part, 0xB4 + c, 0xC0 | (2 << 4) | 3);  // AMS 2, PMS 3
        for (unsigned op = 0; op < 4; ++op) {
            unsigned o = op * 4 + c;
            w(part, 0x30 + o, 0x01 + op);
            w(part, 0x40 + o, op == 3 ? 0 : 20);
            w(part, 0x50 + o, 0x1F);
            w(part, 0x60 + o, 0x80 | 4);
            w(part, 0x70 + o, 2);
            w(part, 0x80 + o, 0x2F);
        }
        w(part, 0xA4 + c, (4 << 3) | 2);
        w(part, 0xA0 + c, 0x80 + ch * 16);
        w(0, 0x28, 0xF0 | (part * 4 + c));
    }
}
