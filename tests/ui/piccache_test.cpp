#include "dressing_fixture.h"

#include "ui/piccache.h"

namespace {

using PictureCache = DressingFrame;

TEST_F(PictureCache, EachCallMakesItsOwnPictureAndAPurgeKeepsThePinnedOnes) {
    PicCache* cache = PICCACHE_create("pix01.dat", 6408);
    ASSERT_NE(cache, nullptr);
    const uint16_t current = getpicturearchive();
    ObjRecord* a = PICCACHE_get(cache, 11);
    ObjRecord* b = PICCACHE_get(cache, 11);
    ObjRecord* pinned = PICCACHE_getpinned(cache, 12);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(pinned, nullptr);
    EXPECT_NE(a, b);                                  // two slots never share one object
    EXPECT_EQ(getpicturearchive(), current);          // the caller's archive is current again
    EXPECT_EQ(imagedata(a)->width, 160);
    EXPECT_EQ(a->list, nullptr);
    EXPECT_EQ(PICCACHE_get(cache, 6408 / 12), nullptr);   // beyond the entry table
    PICCACHE_purge(cache);
    ASSERT_NE(cache->first, nullptr);
    EXPECT_EQ(cache->first, cache->last);
    EXPECT_EQ(cache->first->picture, pinned);
    EXPECT_EQ(cache->first->id, 12u);
    PICCACHE_destroy(cache);
}

}  // namespace
