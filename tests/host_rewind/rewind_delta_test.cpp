#include "host/rewind/rewind_delta.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Snapshot snap(const std::vector<Bytes>& sections)
{
    Snapshot s;
    for (const Bytes& b : sections) {
        s.spans.push_back({s.bytes.size(), b.size()});
        s.bytes.insert(s.bytes.end(), b.begin(), b.end());
    }
    return s;
}

Bytes enc(const Snapshot& cur, const Snapshot& base)
{
    Bytes out;
    encode(cur, base, out);
    return out;
}

void expect_same(const Snapshot& got, const Snapshot& want)
{
    EXPECT_EQ(got.bytes, want.bytes);
    ASSERT_EQ(got.spans.size(), want.spans.size());
    for (std::size_t i = 0; i < got.spans.size(); ++i) {
        EXPECT_EQ(got.spans[i].offset, want.spans[i].offset) << i;
        EXPECT_EQ(got.spans[i].length, want.spans[i].length) << i;
    }
}

TEST(RewindDelta, PutVarWritesLeb128)
{
    const struct {
        std::uint64_t v;
        Bytes want;
    } cases[] = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {~0ull, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& c : cases) {
        Bytes out = {0xEE};
        put_var(out, c.v);
        Bytes want = {0xEE};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(out, want) << c.v;
    }
}

TEST(RewindDelta, EncodesTheDocumentedForms)
{
    // The worked example: a raw section of 12 bytes.
    const Snapshot ex = snap({Bytes{0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0x07, 0, 0}});
    EXPECT_EQ(enc(ex, Snapshot{}), (Bytes{0x01, 0x0C, 0x01, 0x00, 0x01, 0x05, 0x08, 0x01, 0x07, 0x02, 0x00}));

    // No sections: one byte.
    EXPECT_EQ(enc(Snapshot{}, ex), (Bytes{0x00}));

    // Empty sections: length and mode only, XOR when the base has one too.
    EXPECT_EQ(enc(snap({Bytes{}, Bytes{}}), snap({Bytes{}})), (Bytes{0x02, 0x00, 0x00, 0x00, 0x01}));

    // An unchanged section of 300 bytes: L, 00, L, 00.
    Bytes big(300, 0x5C);
    EXPECT_EQ(enc(snap({big}), snap({big})), (Bytes{0x01, 0xAC, 0x02, 0x00, 0xAC, 0x02, 0x00}));

    // A length that differs from the base's is raw.
    EXPECT_EQ(enc(snap({Bytes{0x09}}), snap({Bytes{0x09, 0x09}})), (Bytes{0x01, 0x01, 0x01, 0x00, 0x01, 0x09}));

    // Seven zeros stay inside one literal; eight split it.
    Bytes seven = {0x01, 0, 0, 0, 0, 0, 0, 0, 0x02};
    EXPECT_EQ(enc(snap({seven}), Snapshot{}),
              (Bytes{0x01, 0x09, 0x01, 0x00, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x02}));
    Bytes eight = {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x02};
    EXPECT_EQ(enc(snap({eight}), Snapshot{}), (Bytes{0x01, 0x0A, 0x01, 0x00, 0x01, 0x01, 0x08, 0x01, 0x02}));

    // XOR data: only the changed bytes are written.
    Bytes base(20, 0x33), cur(20, 0x33);
    cur[10] = 0x30;
    EXPECT_EQ(enc(snap({cur}), snap({base})), (Bytes{0x01, 0x14, 0x00, 0x0A, 0x01, 0x03, 0x09, 0x00}));
}

TEST(RewindDelta, DecodeRebuildsWhatWasEncoded)
{
    Bytes a(5000), b(5000);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = (i % 97 == 0 || (i > 3000 && i < 3020)) ? std::uint8_t(i) : 0;
        b[i] = i % 13 ? a[i] : std::uint8_t(i * 7);
    }
    const Snapshot cur = snap({a, {}, {1, 2, 3}, Bytes(9, 0)});
    const Snapshot base = snap({b, {}, {1, 2}});  // lacks section 3, section 2 another length
    const Bytes d = enc(cur, base);
    Snapshot out;
    out.bytes.assign(100, 0xFF);  // reused: emptied, not appended to
    ASSERT_TRUE(decode(base, d, out));
    expect_same(out, cur);

    Snapshot empty;
    ASSERT_TRUE(decode(base, Bytes{0x00}, empty));
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_TRUE(empty.spans.empty());
}

TEST(RewindDelta, DecodeRefusesDamagedOrMismatchingDeltas)
{
    Bytes a(64, 0), b(64, 0);
    a[3] = 1;
    a[40] = 2;
    b[40] = 9;
    const Snapshot cur = snap({a, {7, 0, 7}});
    const Snapshot base = snap({b});
    const Bytes d = enc(cur, base);
    Snapshot out;
    for (std::size_t n = 0; n < d.size(); ++n) EXPECT_FALSE(decode(base, Bytes(d.begin(), d.begin() + long(n)), out)) << n;
    Bytes longer = d;
    longer.push_back(0);
    EXPECT_FALSE(decode(base, longer, out));

    EXPECT_FALSE(decode(base, Bytes{0x81, 0x20}, out));              // 4097 sections
    EXPECT_FALSE(decode(base, Bytes{0x80, 0x20}, out));             // 4096 sections, none present
    EXPECT_FALSE(decode(base, Bytes{0x01, 0x81, 0x80, 0x80, 0x20, 0x01}, out));  // 64 MiB + 1
    EXPECT_FALSE(decode(base, Bytes{0x01, 0x01}, out));              // no mode byte
    // A length whose tenth byte still has its top bit set.
    EXPECT_FALSE(decode(base, Bytes{0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x01}, out));
    // XOR against a missing or shorter base section.
    EXPECT_FALSE(decode(Snapshot{}, Bytes{0x01, 0x02, 0x00, 0x02, 0x00}, out));
    EXPECT_FALSE(decode(snap({Bytes{1}}), Bytes{0x01, 0x02, 0x00, 0x02, 0x00}, out));
    EXPECT_TRUE(decode(snap({Bytes{1, 2}}), Bytes{0x01, 0x02, 0x00, 0x02, 0x00}, out));
    // Runs that pass the section's end.
    EXPECT_FALSE(decode(Snapshot{}, Bytes{0x01, 0x02, 0x01, 0x03, 0x00}, out));
    EXPECT_FALSE(decode(Snapshot{}, Bytes{0x01, 0x02, 0x01, 0x01, 0x02, 0x05, 0x06}, out));
    // A raw section never needs the base.
    ASSERT_TRUE(decode(Snapshot{}, Bytes{0x01, 0x02, 0x07, 0x01, 0x01, 0x05}, out));
    EXPECT_EQ(out.bytes, (Bytes{0x00, 0x05}));
    EXPECT_FALSE(decode(base, Bytes{}, out));
}

TEST(RewindDelta, SelftestPassesEveryCheck)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(rewind_selftest(), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[rewind] selftest: 0 of 400 checks failed\n");
}

}  // namespace
