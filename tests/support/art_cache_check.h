// The art cache's invariants, checked on work RAM as it is now, after any
// sequence of cache, sprite-frame, effect or meter routines:
// - every entry is free (in the live part of the free-entry table), in use
//   (users < 0) or released (users 0, named by a live release-ring slot),
//   exactly one of them; users never above 0;
// - a live ring slot names an entry whose ring field is that slot, and no
//   entry is named by two live slots;
// - the free-entry and block tables hold exactly ArtEntriesFree and
//   ArtBlocksFresh words; ArtEntriesAvail = free + released entries and
//   ArtBlocksAvail = fresh blocks + the blocks of released entries;
// - the residency word an in-use or released entry names (unless detached
//   to $FF8000) points back to it;
// - the blocks of in-use and released entries and the fresh blocks are,
//   together, every block the scene has (tiles 95 + 16 i below
//   ArtNextTile), each exactly once.
#pragma once
#include <gtest/gtest.h>

#include "tests/support/ram_fixture.h"

namespace vt::test {

::testing::AssertionResult art_cache_consistent(const Ram& ram);

}  // namespace vt::test
