// A powered-on console over a cleared work RAM and a synthetic ROM whose
// first long (the initial stack pointer) is $00FFFE00.
#pragma once
#include <cstdint>

#include "machine/machine.h"
#include "machine/machine_internal.h"
#include "sound/event_queue.h"
#include "tests/support/ram_fixture.h"
#include "tests/support/rom_builder.h"

namespace vt::test {

class MachineTest : public RamTest {
protected:
    void SetUp() override
    {
        RamTest::SetUp();
        rom.put32(0, 0x00FFFE00);
        rom.install();
        nm_power_on();
        audio_event_queue_reset();
    }
    RomBuilder rom;
};

}  // namespace vt::test
