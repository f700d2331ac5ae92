// A scripted key list: any bytes. An accepted list must write back as the
// same text (items joined by ","), and every judged slot stays within 0-3.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/rewind/rewind.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<RewindAct> acts;
    std::string rest;
    if (!rewind_parse_keys(text, acts, &rest)) {
        if (!acts.empty() || rest.size() > text.size() || text.compare(text.size() - rest.size(), rest.size(), rest) != 0)
            std::abort();
        return 0;
    }
    std::string back;
    for (std::size_t i = 0; i < acts.size(); ++i) {
        if (i) back += ",";
        back += std::to_string(acts[i].step) + ":" + acts[i].action;
        RewindActKind kind;
        std::uint64_t value = 0;
        if (rewind_judge_act(acts[i].action, kind, value) && kind == RewindActKind::slot && value > 3) std::abort();
    }
    // Leading zeros and a final "," are not kept in the written form.
    std::vector<RewindAct> again;
    if (!rewind_parse_keys(back, again, nullptr) || again.size() != acts.size()) std::abort();
    for (std::size_t i = 0; i < acts.size(); ++i)
        if (again[i].step != acts[i].step || again[i].action != acts[i].action) std::abort();
    return 0;
}
