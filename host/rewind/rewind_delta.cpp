/*
 * Builds and reads the byte delta that turns a base snapshot back into another one. For each
 * section, encode writes its length, a mode byte (0 when the base has a span of that index and
 * length, else 1) and run pairs of zero count, literal length and literal bytes; in mode 0 the
 * pairs describe cur XOR base. decode reads the same layout back, lays the sections end to end
 * from offset 0, and checks every length against the section and the remaining delta.
 */
#include "host/rewind/rewind_delta.h"

#include <cstdio>
#include <cstring>

namespace {

// Limits that decode checks before it resizes anything; the one below allows 64 MiB per section.
constexpr std::uint64_t k_max_sections = 4096;
constexpr std::uint64_t k_max_section = 64ull << 20;

// A run of zeros this long ends a literal; shorter ones stay inside it.
constexpr std::size_t k_zero_break = 8;

// The first position at or after p, below n, whose byte is not zero (n if none).
std::size_t skip_zeros(const std::uint8_t* d, std::size_t p, std::size_t n)
{
    // memcpy reads whole words without alignment demands; a nonzero word stops the loop, and the
    // byte loop then finds the exact position inside it.
    while (p + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, d + p, 8);
        if (w) break;
        p += 8;
    }
    while (p < n && d[p] == 0) ++p;
    return p;
}

// The run pairs that cover the n bytes of run data d.
void write_runs(std::vector<std::uint8_t>& out, const std::uint8_t* d, std::size_t n)
{
    std::size_t p = 0;
    while (p < n) {
        const std::size_t s = skip_zeros(d, p, n);
        const std::size_t z = s - p;
        // Only zeros remain, so a closing pair (z, 0) covers them.
        if (s == n) {
            put_var(out, z);
            put_var(out, 0);
            return;
        }
        // The literal ends before 8 zeros, before the trailing zeros, or at the end.
        std::size_t e = s + 1;
        while (e < n) {
            if (d[e] != 0) {
                ++e;
                continue;
            }
            const std::size_t next = skip_zeros(d, e, n);
            // Example, bytes 00 00 05 00 07, nine zeros, 03: the pairs are (2, 3) with 05 00 07,
            // where the single zero stays inside the literal, then (9, 1) with 03, and no closing
            // pair follows.
            if (next == n || next - e >= k_zero_break) break;
            e = next;
        }
        put_var(out, z);
        put_var(out, e - s);
        out.insert(out.end(), d + s, d + e);
        p = e;
    }
}

// Writes the run pairs of one section: its own bytes (raw, base null) or
// their XOR with the base section's bytes.
void put_runs(std::vector<std::uint8_t>& out, const std::uint8_t* cur, const std::uint8_t* base,
              std::size_t length)
{
    // Kept between calls and only ever grown, so sections up to the largest seen need no new
    // allocation.
    static std::vector<std::uint8_t> scratch;
    if (!base) {
        write_runs(out, cur, length);
        return;
    }
    if (scratch.size() < length) scratch.resize(length);
    for (std::size_t i = 0; i < length; ++i) scratch[i] = std::uint8_t(cur[i] ^ base[i]);
    write_runs(out, scratch.data(), length);
}

// Whether the base's section i can serve as the XOR base of a section of
// this length; *bytes then points at it (null for an empty section).
bool xor_base(const Snapshot& base, std::size_t i, std::uint64_t length, const std::uint8_t** bytes)
{
    // The last test subtracts rather than adding offset and length, so it cannot overflow.
    if (i >= base.spans.size()) return false;
    const Snapshot::Span& sp = base.spans[i];
    if (sp.length != length) return false;
    if (sp.offset > base.bytes.size() || base.bytes.size() - sp.offset < sp.length) return false;
    *bytes = base.bytes.data() + sp.offset;
    return true;
}

struct Reader {
    const std::uint8_t* p;
    const std::uint8_t* end;

    bool var(std::uint64_t* v)
    {
        std::uint64_t r = 0;
        // Ten bytes carry 70 bits, enough for 64; for example, AC 02 gives 0x2C | (2 << 7) = 300.
        for (int i = 0; i < 10; ++i) {
            if (p == end) return false;
            const std::uint8_t b = *p++;
            r |= std::uint64_t(b & 0x7F) << (7 * i);  // bits past the 64th drop out
            if (!(b & 0x80)) {
                *v = r;
                return true;
            }
        }
        return false;  // a tenth byte with its top bit set
    }
    std::size_t left() const { return std::size_t(end - p); }
};

}  // namespace

// For example, 300 comes out as AC 02, low group first.
void put_var(std::vector<std::uint8_t>& out, std::uint64_t value)
{
    while (value >= 128) {
        out.push_back(std::uint8_t((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(std::uint8_t(value));
}

// Appends without clearing out. Each span of cur must lie inside cur.bytes, and an empty section
// gets its length and mode byte but no runs.
void encode(const Snapshot& cur, const Snapshot& base, std::vector<std::uint8_t>& out)
{
    put_var(out, cur.spans.size());
    for (std::size_t i = 0; i < cur.spans.size(); ++i) {
        const Snapshot::Span& sp = cur.spans[i];
        const std::uint8_t* b = nullptr;
        const bool x = xor_base(base, i, sp.length, &b);
        put_var(out, sp.length);
        out.push_back(x ? 0 : 1);
        if (sp.length == 0) continue;
        put_runs(out, cur.bytes.data() + sp.offset, x ? b : nullptr, std::size_t(sp.length));
    }
}

// Offsets are rebuilt from 0 in order, so a round trip matches cur only when cur's sections were
// packed end to end.
bool decode(const Snapshot& base, const std::vector<std::uint8_t>& delta, Snapshot& out)
{
    out.bytes.clear();
    if (delta.empty()) {
        out.spans.clear();
        return false;
    }
    Reader r{delta.data(), delta.data() + delta.size()};
    std::uint64_t count = 0;
    if (!r.var(&count) || count > k_max_sections) {
        out.spans.clear();
        return false;
    }
    out.spans.resize(std::size_t(count));
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t length = 0;
        // Any nonzero mode byte means raw.
        if (!r.var(&length) || length > k_max_section || r.left() < 1) return false;
        const bool raw = *r.p++ != 0;
        const std::size_t start = out.bytes.size();
        const std::size_t n = std::size_t(length);
        out.spans[i] = {start, length};
        if (raw) {
            // A raw section starts zeroed. An XOR section starts as a copy of the base's, so its
            // zero runs keep the base bytes and its literals are XORed over them.
            out.bytes.resize(start + n);
        } else {
            const std::uint8_t* b = nullptr;
            if (!xor_base(base, i, length, &b)) return false;
            if (n) out.bytes.insert(out.bytes.end(), b, b + n);
        }
        std::uint8_t* sec = out.bytes.data() + start;
        std::size_t c = 0;
        while (c < n) {
            std::uint64_t z = 0, w = 0;
            // z is bounded first, so n - c - z cannot wrap; w must also fit in what is left of the
            // delta.
            if (!r.var(&z) || z > n - c) return false;
            if (!r.var(&w) || w > n - c - z || w > r.left()) return false;
            if (raw) {
                std::memset(sec + c, 0, std::size_t(z));
                std::memcpy(sec + c + z, r.p, std::size_t(w));
            } else {
                for (std::size_t k = 0; k < w; ++k) sec[c + z + k] ^= r.p[k];
            }
            c += std::size_t(z + w);
            r.p += w;
        }
    }
    return r.left() == 0;
}

int rewind_selftest()
{
    // A fixed seed makes every run test the same 200 pairs.
    std::uint64_t x = 12345;
    auto next = [&x]() {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    int failed = 0;
    Snapshot a, b, got;
    std::vector<std::uint8_t> delta;
    for (int iter = 0; iter < 200; ++iter) {
        const std::size_t sections = std::size_t(next() % 6 + 1);
        a.bytes.clear();
        a.spans.clear();
        b.bytes.clear();
        b.spans.clear();
        for (std::size_t s = 0; s < sections; ++s) {
            const std::size_t len = std::size_t(next() % 3000);
            // Packed end to end, as decode rebuilds them, so same can compare offsets too.
            a.spans.push_back({a.bytes.size(), len});
            for (std::size_t k = 0; k < len; ++k)
                a.bytes.push_back(next() % 4 == 0 ? std::uint8_t(next()) : 0);
        }
        for (std::size_t s = 0; s < sections; ++s) {
            const Snapshot::Span& as = a.spans[s];
            // Two times in three b keeps a's length, which exercises XOR mode.
            const std::size_t len = next() % 3 != 0 ? std::size_t(as.length) : std::size_t(next() % 3000);
            b.spans.push_back({b.bytes.size(), len});
            for (std::size_t k = 0; k < len; ++k) {
                if (k < as.length && next() % 5 != 0)
                    b.bytes.push_back(a.bytes[as.offset + k]);
                else
                    b.bytes.push_back(std::uint8_t(next()));
            }
        }
        delta.clear();
        encode(a, b, delta);
        auto same = [&a](const Snapshot& s) {
            if (s.bytes != a.bytes || s.spans.size() != a.spans.size()) return false;
            for (std::size_t i = 0; i < s.spans.size(); ++i)
                if (s.spans[i].offset != a.spans[i].offset || s.spans[i].length != a.spans[i].length)
                    return false;
            return true;
        };
        if (!decode(b, delta, got) || !same(got)) ++failed;
        // Flipping one middle byte counts as a failure only if decode still succeeds and gives a
        // back.
        delta[delta.size() / 2] ^= 0x5A;
        if (decode(b, delta, got) && same(got)) ++failed;
    }
    std::fprintf(stderr, "[rewind] selftest: %d of 400 checks failed\n", failed);
    return failed ? 1 : 0;
}
