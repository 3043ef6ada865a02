/*
 * Drives the texture manager through its public calls and checks the pages, rectangles, palette
 * keys and device calls that result. The fixture starts each case with an empty call log, a
 * recording device and a 4 MB budget, and tears the textures down after it. A texture gets a page
 * of its own while handles last, so the cases about sharing first call exhausthandles() to force
 * the next texture onto an existing page. usetexturepage() stands for a draw and sends pending
 * work to the device, so the call-order cases clear the log and then look at what the next change
 * causes.
 */
#include "render/vram.h"

#include "platform/pages.h"
#include "render/texrects.h"
#include "vram_fixture.h"

#include <cstring>

namespace {

// Without flags, page sides round up to powers of two, then the shorter one doubles until it is at
// least an eighth of the longer. A side of zero or above 256 is refused. Texture size is listed
// apart from page size because flag 0x2 grows the texture too: 10 goes to 20 and then 40, since 20
// is still under 200 / 8 = 25.
TEST_F(VramTest, PageSizes) {
    struct Case {
        uint32_t width, height, flags;
        bool made;
        uint32_t pagewidth, pageheight, texwidth, texheight;
    } cases[] = {
        {100, 60, 0, true, 128, 64, 100, 60},
        {256, 16, 0, true, 256, 32, 256, 16},   // 16 doubles once to 256 / 8
        {16, 256, 0, true, 32, 256, 16, 256},
        {8, 100, 0, true, 16, 128, 8, 100},
        {100, 60, 0x1, true, 100, 60, 100, 60},  // exact size
        {200, 10, 0x2, true, 200, 40, 200, 40},  // exact, after the aspect rule
        {256, 256, 0, true, 256, 256, 256, 256},
        {0, 5, 0, false},                        // would loop for ever in the aspect rule
        {5, 0, 0x1, false},
        {300, 8, 0, false},                      // no exponent above 256
        {8, 257, 0x1, false},
    };
    for (const Case& test : cases) {
        TexRect* texture = createtexture(test.width, test.height, test.flags, &pixformat1555);
        ASSERT_EQ(texture != nullptr, test.made) << test.width << "x" << test.height;
        if (!texture) continue;
        uint32_t width = 0, height = 0;
        ASSERT_EQ(texturepagesize(texture->page, &width, &height), 1);
        EXPECT_EQ(width, test.pagewidth) << test.width << "x" << test.height;
        EXPECT_EQ(height, test.pageheight) << test.width << "x" << test.height;
        EXPECT_EQ(texture->x, 0);
        EXPECT_EQ(texture->y, 0);
        EXPECT_EQ(texture->width, test.texwidth);
        EXPECT_EQ(texture->height, test.texheight);
        EXPECT_EQ(texturepage(texture->page)->memorysize, width * height * 2);
        EXPECT_EQ(freetexture(texture), 1);
        EXPECT_EQ(texturepagesize(texture->page, &width, &height), 0) << "the page went with its texture";
    }
    EXPECT_EQ(pagecount(), 0u);
}

// The table pairs each requested format with the page format chosen for it. In the last column -1
// is a page without a palette, while -2 is only this table's mark for a palette whose id cannot be
// known in advance.
TEST_F(VramTest, DeviceFormatByRequest) {
    const int32_t id = registerentries({0xFF000000, 0xFFFFFFFF});
    PixFormat eightbit = keyedformat(indexedformat(id), 1);
    PixFormat keepalpha = indexedformat(id);
    keepalpha.flags |= PIXF_KEEPALPHA;
    PixFormat rgb332{};
    PIX_parseformat(&rgb332, "r3 g3 b2");
    PixFormat a2{};
    PIX_parseformat(&a2, "a2 r10 g10 b10");
    struct Case {
        const PixFormat* request;
        const PixFormat* expected;
        int32_t paletteid;
    } cases[] = {
        {&eightbit, &pixformat8, -2},  // -2: the page's own palette
        {&keepalpha, &pixformat4444, -1},
        {&rgb332, &pixformat8, -2},
        {&pixformat32, &pixformat4444, -1},
        {&pixformat565, &pixformat565, -1},
        {&pixformat1555, &pixformat1555, -1},
        {&a2, &pixformat4444, -1},
    };
    for (const Case& test : cases) {
        TexRect* texture = createtexture(4, 4, 0, test.request);
        ASSERT_NE(texture, nullptr);
        const TexPage* page = texturepage(texture->page);
        EXPECT_TRUE(PIX_sameformat(&page->format, test.expected)) << test.request->bits;
        if (test.paletteid == -2) {
            EXPECT_NE(page->format.paletteid, id) << "an indexed page has its own palette";
            EXPECT_EQ(PIX_getpalette(page->format.paletteid)->count, 256u);
        } else {
            EXPECT_EQ(page->format.paletteid, -1);
        }
        EXPECT_EQ(page->format.flags & PIXF_KEYED, test.request->flags & PIXF_KEYED);
        EXPECT_EQ(page->flags & PAGE_RESIDENT, PAGE_RESIDENT);
        freetexture(texture);
    }
    EXPECT_EQ(PIX_palettecount(), 1u) << "pages give their palettes and keys back";
}

// A node covers a rectangle and, when used for something smaller, passes the rest on to a right
// and a below child; freeing merges them back. A leftover of 2 rows stays in the used node, while
// one of 5 rows becomes a child.
TEST_F(VramTest, SplitsBestFitAndMerges) {
    TexRectNode* root = newtexrect(0, 0, 256, 32);
    TexRectNode* square = alloctexrect(root, 30, 30);
    ASSERT_EQ(square, root);
    EXPECT_EQ(root->height, 32) << "a height slack of 2 stays inside";
    EXPECT_EQ(root->below, nullptr);
    ASSERT_NE(root->right, nullptr);
    EXPECT_EQ(root->right->x, 30);
    EXPECT_EQ(root->right->width, 226);
    EXPECT_EQ(root->right->height, 32);
    freetexrect(square);
    EXPECT_EQ(root->width, 256);
    EXPECT_EQ(root->right, nullptr) << "merged back";

    TexRectNode* lower = alloctexrect(root, 30, 27);
    ASSERT_NE(root->below, nullptr);
    EXPECT_EQ(root->below->y, 27);
    EXPECT_EQ(root->below->width, 256);
    EXPECT_EQ(root->below->height, 5);
    ASSERT_NE(root->right, nullptr);
    EXPECT_EQ(root->right->x, 30);
    EXPECT_EQ(root->right->width, 226);
    EXPECT_EQ(root->right->height, 27);
    // Best fit: 200x5 fits the below strip (256x5 = 1280) better than the right one (226x27).
    TexRectNode* strip = alloctexrect(root, 200, 5);
    EXPECT_EQ(strip, root->below);
    // Equal areas: the right subtree wins over the below one.
    TexRectNode* tie = newtexrect(0, 0, 64, 64);
    alloctexrect(tie, 32, 32);  // leaves a right 32x32 and a below 64x32
    alloctexrect(tie, 32, 32);  // the right one (1024) beats the below one (2048)
    EXPECT_FALSE(tie->right->flags & TEXRECT_FREE);
    EXPECT_TRUE(tie->below->flags & TEXRECT_FREE);

    // The corner must match a node's exactly but the size need only fit: the right node is 226x27
    // and still answers to 20x20, although it is free. Finding a node therefore doesn't prove that
    // it is in use.
    EXPECT_EQ(findtexrect(root, 30, 0, 20, 20), root->right);
    EXPECT_EQ(findtexrect(root, 0, 27, 200, 5), strip);
    EXPECT_EQ(findtexrect(root, 0, 0, 30, 27), lower);
    EXPECT_EQ(findtexrect(root, 1, 0, 30, 27), nullptr);
    // Freed in this order, the root merges sideways at once but has to wait for the strip below:
    // the width returns to 256 first, and the height goes from 27 to 32 only after the second
    // free.
    freetexrect(lower);
    EXPECT_EQ(root->width, 256) << "free right child of equal height without below child merged";
    EXPECT_EQ(root->height, 27) << "the used below strip stops the merge";
    freetexrect(strip);
    EXPECT_EQ(root->height, 32);
    EXPECT_EQ(root->below, nullptr);
    // The callback frees the node it is given, so the walk has to be finished with a node before
    // it calls back.
    for (TexRectNode* tree : {root, tie})
        walktexrects(tree, [](TexRectNode* node, void*) { MEM_free(0, node); }, nullptr);
}

TEST_F(VramTest, SharingOnlyWhenNoPageCanBeMade) {
    TexRect* first = createtexture(100, 60, 0, &pixformat565);  // 128x64: a free 28x60 strip on its right
    TexRect* other = createtexture(100, 60, 0, &pixformat565);
    EXPECT_NE(first->page, other->page) << "a page of its own first";
    // The filler pages are 8x8 and full, so although they are newer than these two they can take
    // nothing.
    std::vector<TexRect*> fillers = exhausthandles();
    EXPECT_EQ(pagecount(), MAXPAGES);
    for (uint32_t handle = 0; handle < MAXPAGES; handle++) ASSERT_NE(texturepage(uint16_t(handle)), nullptr);
    // The 1025th page is not made: the texture shares the first page in list order that takes it.
    TexRect* shared = createtexture(20, 20, 0, &pixformat565);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->page, other->page) << "the newer page is nearer the head";
    EXPECT_EQ(shared->x, 100);
    EXPECT_EQ(pagecount(), MAXPAGES);
    // Space for 20x20 is still free on the page of first, but that page is 5-6-5, and a texture
    // shares only a page of its own device format.
    EXPECT_EQ(createtexture(20, 20, 0, &pixformat1555), nullptr) << "no page of that format";
    // Freeing one of two textures keeps the page; the last destroys it.
    EXPECT_EQ(freetexture(other), 1);
    EXPECT_NE(texturepage(shared->page), nullptr);
    const uint16_t handle = shared->page;
    EXPECT_EQ(freetexture(shared), 1);
    EXPECT_EQ(texturepage(handle), nullptr);
    // With the other handles still taken this is the only slot open, so getting the same number
    // back proves that it was released.
    TexRect* again = createtexture(8, 8, 0, &pixformat1555);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->page, handle) << "the lowest free slot";
    for (TexRect* filler : fillers) freetexture(filler);
    freetexture(first);
    freetexture(again);
    EXPECT_EQ(pagecount(), 0u);
}

// An indexed page records each palette it holds in a key: the palette's id, a run of entries in
// the page palette and a count of the textures using it. Two limits are tested in turn, the 16
// keys first and then the length of the free run.
TEST_F(VramTest, PaletteKeysPerPage) {
    std::vector<int32_t> palettes;
    for (uint32_t i = 0; i < 17; i++) {
        // At eight entries each, 16 keys fill only 128 of the page palette's 256 entries, so the
        // keys run out before the entries do.
        std::vector<uint32_t> entries(8);
        for (uint32_t j = 0; j < 8; j++) entries[j] = 0xFF000000 | (i * 8 + j) * 0x010203;
        palettes.push_back(registerentries(entries));
    }
    const PixFormat first = indexedformat(palettes[0]);
    TexRect* base = createtexture(100, 100, 0, &first);
    ASSERT_NE(base, nullptr);
    const std::vector<TexRect*> fillers = exhausthandles();
    std::vector<TexRect*> sharers;
    for (uint32_t i = 1; i < 16; i++) {
        const PixFormat format = indexedformat(palettes[i]);
        TexRect* texture = createtexture(4, 4, 0, &format);
        ASSERT_NE(texture, nullptr) << i;
        EXPECT_EQ(texture->page, base->page);
        sharers.push_back(texture);
    }
    const TexPage* page = texturepage(base->page);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(page->keys[i].paletteid, palettes[i]);
        EXPECT_EQ(page->keys[i].base, 8 * i);
        EXPECT_EQ(page->keys[i].count, 8u);
    }
    const PixFormat seventeenth = indexedformat(palettes[16]);
    EXPECT_EQ(createtexture(4, 4, 0, &seventeenth), nullptr) << "no 17th key";
    // A texture of a palette the page holds shares its key.
    const PixFormat again = indexedformat(palettes[3]);
    TexRect* same = createtexture(4, 4, 0, &again);
    ASSERT_NE(same, nullptr);
    // A second texture raises the count instead of taking another slot, so a key may be cleared
    // only when this falls to zero.
    EXPECT_EQ(page->keys[3].references, 2u);
    freetexture(same);
    EXPECT_EQ(page->keys[3].references, 1u);
    // base stays alive and keeps key 0 with its 8 entries, which is what limits the free run to
    // 248 below.
    for (TexRect* texture : sharers) freetexture(texture);
    EXPECT_EQ(page->keys[5].flags, 0u) << "the last texture gave its key back";
    // An over-long palette: the page palette has 256 - 8 entries free in one run.
    std::vector<uint32_t> longer(249, 0xFF102030);
    const int32_t overlong = registerentries(longer);
    const PixFormat toolong = indexedformat(overlong);
    EXPECT_EQ(createtexture(4, 4, 0, &toolong), nullptr);
    // With one entry less, 8 + 248 = 256 and the same request succeeds, so the refusal above was
    // about length alone.
    longer.resize(248);
    const int32_t fitting = registerentries(longer);
    const PixFormat fits = indexedformat(fitting);
    TexRect* big = createtexture(4, 4, 0, &fits);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->page, base->page);
    freetexture(big);
    freetexture(base);
    for (TexRect* filler : fillers) freetexture(filler);
    for (int32_t id : palettes) PIX_releasepalette(id);
    PIX_releasepalette(overlong);
    PIX_releasepalette(fitting);
    EXPECT_EQ(PIX_palettecount(), 0u);
}

// The same three colours in opposite order sit at page entries 0..2 and 3..5. A search over the
// whole page palette could pick the other palette's entry for a colour, and a later change to one
// palette would then recolour the other's texture.
TEST_F(VramTest, UploadMatchesWithinTheKeysRange) {
    const int32_t one = registerentries({0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    const int32_t two = registerentries({0xFF0000FF, 0xFF00FF00, 0xFFFF0000});
    const PixFormat formatone = indexedformat(one), formattwo = indexedformat(two);
    // The page is rounded up to 64x64; its 4 spare rows exceed what stays inside a node, so they
    // form the strip that takes the 8x2 texture.
    TexRect* a = createtexture(60, 60, 0, &formatone);  // leaves a free 64x4 strip below
    const std::vector<TexRect*> fillers = exhausthandles();
    TexRect* b = createtexture(8, 2, 0, &formattwo);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->page, a->page);
    const uint8_t pixels[16] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 1, 0, 2, 1, 0, 2, 1};
    std::vector<uint8_t> first(60 * 60);
    for (size_t i = 0; i < first.size(); i++) first[i] = uint8_t(i % 3);
    ASSERT_EQ(uploadtexture(a, first.data(), 60, &formatone), 1);
    ASSERT_EQ(uploadtexture(b, pixels, 8, &formattwo), 1);
    const TexPage* page = texturepage(a->page);
    const uint8_t* texels = page->memory;
    EXPECT_EQ(texels[0], 0);
    EXPECT_EQ(texels[2], 2);
    // The second palette's colours are the first's reversed; they are matched in its own entries 3..5.
    const uint8_t* second = page->memory + b->y * page->width + b->x;
    for (uint32_t i = 0; i < 8; i++) EXPECT_EQ(second[i], 3 + pixels[i]) << i;
    EXPECT_EQ(entriesof(page->format.paletteid)[3], 0xFF0000FFu);
    EXPECT_EQ(entriesof(page->format.paletteid)[0], 0xFFFF0000u);
    // Changing a palette marks the pages that hold it.
    usetexturepage(a->page);
    EXPECT_EQ(page->flags & PAGE_PALETTE, 0u);
    // Entry 0 of the second palette is page entry 3. The change itself only sets flags; the page
    // palette is rebuilt at the next draw, where half of 0xFF comes out as 0x80.
    PIX_scalepalette(two, 0, 1, 0.5f);
    EXPECT_EQ(page->flags & PAGE_PALETTE, PAGE_PALETTE);
    EXPECT_EQ(page->keys[1].flags & KEY_CHANGED, KEY_CHANGED);
    usetexturepage(a->page);
    EXPECT_EQ(entriesof(page->format.paletteid)[3], 0x80000080u) << "rebuilt when drawn (alpha scaled too)";
    for (TexRect* filler : fillers) freetexture(filler);
    freetexture(a);
    freetexture(b);
}

// Pixels of index 1 have the key's colour without being key pixels. The page palette therefore
// changes the duplicate's blue from 0x10 to 0x11, so that it no longer equals the key and index 1
// stays distinct from index 0.
TEST_F(VramTest, KeyedPagesKeepTheKeyUnique) {
    const int32_t id = registerentries({0xFF100810, 0xFF100810, 0xFF00FF00});
    const PixFormat keyed = keyedformat(indexedformat(id), 0);
    TexRect* texture = createtexture(4, 1, 0, &keyed);
    const uint8_t pixels[4] = {0, 1, 2, 1};
    ASSERT_EQ(uploadtexture(texture, pixels, 4, &keyed), 1);
    const TexPage* page = texturepage(texture->page);
    EXPECT_EQ(page->format.flags & PIXF_KEYED, PIXF_KEYED);
    EXPECT_EQ(entriesof(page->format.paletteid)[1], 0xFF100811u) << "the key colour's twin moved by one blue step";
    EXPECT_EQ(std::memcmp(page->memory, pixels, 4), 0);
    freetexture(texture);
}

// A page palette built at an upload is not built again at the draw that sends it, unless a palette
// changed in between: a key's palette, or the page's own (whose key twin must move again).
TEST_F(VramTest, PaletteBuiltAtUploadFollowsLaterChanges) {
    const int32_t id = registerentries({0xFF100810, 0xFF100810, 0xFF00FF00});
    const PixFormat keyed = keyedformat(indexedformat(id), 0);
    TexRect* texture = createtexture(4, 1, 0, &keyed);
    const uint8_t pixels[4] = {0, 1, 2, 1};
    ASSERT_EQ(uploadtexture(texture, pixels, 4, &keyed), 1);
    const TexPage* page = texturepage(texture->page);
    const int32_t own = page->format.paletteid;
    ASSERT_EQ(entriesof(own)[1], 0xFF100811u);
    uint32_t blue = 0xFF0000FF;
    const PaletteDesc one{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 1, 32, &blue};
    PIX_setpaletteentries(id, 2, 1, &one);
    ASSERT_EQ(usetexturepage(texture->page), 1);
    EXPECT_EQ(entriesof(own)[2], 0xFF0000FFu) << "the key palette changed after the upload";
    EXPECT_EQ(entriesof(own)[1], 0xFF100811u);
    uint32_t twin = 0xFF100810;
    const PaletteDesc back{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 1, 32, &twin};
    // Puts the duplicate colour back directly in the page's own palette. This has to raise the
    // flag too, or the next draw would leave two entries equal to the key colour.
    PIX_setpaletteentries(own, 1, 1, &back);
    EXPECT_EQ(page->flags & PAGE_PALETTE, PAGE_PALETTE);
    ASSERT_EQ(usetexturepage(texture->page), 1);
    EXPECT_EQ(entriesof(own)[1], 0xFF100811u) << "the page's own palette changed: the twin moved again";
    freetexture(texture);
}

// A draw sends only what is pending. The log shows it by stages: page, palette and all 16 rows at
// first, nothing when unchanged, rows alone after an upload, and a release at a flush.
TEST_F(VramTest, UseTexturePageSteps) {
    const int32_t id = registerentries({0xFF000000, 0xFFFFFFFF});
    const PixFormat indexed = indexedformat(id);
    TexRect* texture = createtexture(16, 16, 0, &indexed);
    const std::string h = std::to_string(texture->page);
    EXPECT_EQ(usetexturepage(texture->page), 1);
    EXPECT_EQ(devicerecord.calls, (std::vector<std::string>{"load " + h, "palette " + h, "rows " + h + " 0+16"}));
    devicerecord.calls.clear();
    EXPECT_EQ(usetexturepage(texture->page), 1);
    EXPECT_TRUE(devicerecord.calls.empty()) << "nothing changed, nothing sent";
    const uint8_t pixels[256] = {1};
    uploadtexture(texture, pixels, 16, &indexed);
    usetexturepage(texture->page);
    EXPECT_EQ(devicerecord.calls, (std::vector<std::string>{"rows " + h + " 0+16"}));
    devicerecord.calls.clear();
    EXPECT_EQ(flushtextures(), 64);
    EXPECT_EQ(devicerecord.calls, (std::vector<std::string>{"release " + h}));
    EXPECT_EQ(texturepage(texture->page)->flags & (PAGE_RESIDENT | PAGE_LOADED), 0u);
    EXPECT_EQ(texturepage(texture->page)->memory[0], 1) << "a flushed page keeps its pixels";
    EXPECT_EQ(usetexturepage(NOPAGE), 0);
    EXPECT_EQ(usetexturepage(texture->page + 1), 0);
    freetexture(texture);
}

// A 128x128 page of 5-6-5 takes 32768 bytes and the budget is 65536, exactly two of them.
TEST_F(VramTest, BudgetEvictsTheLeastRecentlyDrawn) {
    ASSERT_EQ(inittextures(2 * 128 * 128 * 2), 1);  // room for two 128x128 pages
    TexRect* textures[3];
    for (TexRect*& texture : textures) texture = createtexture(128, 128, 0, &pixformat565);
    EXPECT_EQ(residentbytes(), 3u * 32768) << "made pages count without a budget check";
    flushtextures();
    EXPECT_EQ(residentbytes(), 0u);
    usetexturepage(textures[0]->page);
    usetexturepage(textures[1]->page);
    // Without this second draw, page 0 would be the oldest and go instead of page 1; last use
    // counts, not the order of making.
    usetexturepage(textures[0]->page);  // now 1 is the least recently drawn
    usetexturepage(textures[2]->page);
    EXPECT_EQ(texturepage(textures[1]->page)->flags & PAGE_RESIDENT, 0u);
    EXPECT_EQ(texturepage(textures[0]->page)->flags & PAGE_RESIDENT, PAGE_RESIDENT);
    EXPECT_EQ(residentbytes(), 2u * 32768);
    // Over budget with nothing else counted: the page is counted all the same.
    ASSERT_EQ(inittextures(1000), 1);
    TexRect* alone = createtexture(128, 128, 0, &pixformat565);
    flushtextures();
    EXPECT_EQ(uploadtexture(alone, std::vector<uint16_t>(128 * 128).data(), 256, &pixformat565), 1);
    EXPECT_EQ(residentbytes(), 32768u);
}

// Here the device's refusal and not the byte budget forces the eviction: three 32x32 pages are
// 6144 bytes of 4 MB. The refused load is tried again once the oldest page is released.
TEST_F(VramTest, VideoMemoryEvictsTheLeastRecentlyDrawn) {
    devicerecord.capacity = 2;
    TexRect* textures[3];
    for (TexRect*& texture : textures) texture = createtexture(32, 32, 0, &pixformat1555);
    // Drawn in the reverse of creation order, so page 1 is the oldest by use though page 0 was
    // made first.
    usetexturepage(textures[1]->page);
    usetexturepage(textures[0]->page);
    devicerecord.calls.clear();
    EXPECT_EQ(usetexturepage(textures[2]->page), 1);
    const std::string h0 = std::to_string(textures[0]->page), h1 = std::to_string(textures[1]->page);
    const std::string h2 = std::to_string(textures[2]->page);
    EXPECT_EQ(devicerecord.calls,
              (std::vector<std::string>{"full " + h2, "release " + h1, "load " + h2, "rows " + h2 + " 0+32"}));
    // After the flush nothing is loaded, so there is no victim left, and the draw has to report 0
    // instead of retrying without end.
    devicerecord.capacity = 0;
    flushtextures();
    EXPECT_EQ(usetexturepage(textures[0]->page), 0) << "no page to evict";
}

// Each level halves both sides and the chain ends when the shorter one is 1: 256x32, 128x16, 64x8,
// 32x4, 16x2, 8x1. The levels lie one after another in page memory, largest first, at two bytes a
// texel.
TEST_F(VramTest, MipLevels) {
    devicerecord.memory = 0x3FFFFF;
    TexRect* flat = createtexture(256, 32, TEX_MIPMAPS, &pixformat1555);
    EXPECT_EQ(texturepage(flat->page)->levels, 1u) << "below 4 MB of texture memory";
    EXPECT_EQ(texturepage(flat->page)->flags & PAGE_MIPMAPS, 0u);
    devicerecord.memory = 0x400000;
    TexRect* texture = createtexture(256, 32, TEX_MIPMAPS | 0x80, &pixformat1555);
    const TexPage* page = texturepage(texture->page);
    EXPECT_EQ(page->levels, 6u);
    EXPECT_EQ(page->flags & (PAGE_MIPMAPS | 0x80), PAGE_MIPMAPS | 0x80u);
    EXPECT_EQ(page->memorysize, 16384u + 4096 + 1024 + 256 + 64 + 16);
    // Left half white, right half black: every level keeps the halves.
    std::vector<uint16_t> pixels(256 * 32);
    // Both values have the 1555 alpha bit set. The boundary at column 128 falls between texel
    // pairs, and does so again at 64, 32, 16 and 8, so halving never mixes the two colours.
    for (uint32_t i = 0; i < pixels.size(); i++) pixels[i] = i % 256 < 128 ? 0xFFFF : 0x8000;
    ASSERT_EQ(uploadtexture(texture, pixels.data(), 512, &pixformat1555), 1);
    uint32_t offset = 0, width = 256, height = 32;
    for (uint32_t level = 0; level < 6; level++) {
        const uint8_t* texels = page->memory + offset;
        for (uint32_t y = 0; y < height; y++)
            for (uint32_t x = 0; x < width; x++) {
                const uint16_t texel = uint16_t(texels[2 * (y * width + x)] | texels[2 * (y * width + x) + 1] << 8);
                ASSERT_EQ(texel, x < width / 2 ? 0xFFFF : 0x8000) << level << " " << x << "," << y;
            }
        offset += width * height * 2;
        width /= 2;
        height /= 2;
    }
    EXPECT_EQ(offset, 16384u + 4096 + 1024 + 256 + 64 + 16);
}

// Bad calls must return 0 and leave the pages as they were. The cases that free twice pass copies
// of a TexRect, so outdated contents can be presented without reading a freed one.
TEST_F(VramTest, FreeAndUploadRefuseBadInput) {
    TexRect* texture = createtexture(20, 10, 0, &pixformat565);
    const std::vector<uint16_t> pixels(20 * 10);
    EXPECT_EQ(uploadtexture(texture, nullptr, 40, &pixformat565), 0);
    EXPECT_EQ(uploadtexture(texture, pixels.data(), 38, &pixformat565), 0) << "a pitch shorter than the row";
    EXPECT_EQ(uploadtexture(texture, pixels.data(), 40, &pixformat565), 1);
    TexRect moved = *texture;
    moved.x = 3;
    EXPECT_EQ(freetexture(&moved), 0) << "not on its page";
    TexRect copy = *texture;
    TexRect* keep = createtexture(8, 8, 0, &pixformat565);
    EXPECT_EQ(freetexture(texture), 1);
    EXPECT_EQ(freetexture(&copy), 0) << "its page is gone";
    // A freed node on a page that lives on.
    TexRect* a = createtexture(100, 60, 0, &pixformat565);
    const std::vector<TexRect*> fillers = exhausthandles();
    // Goes into the 28x60 strip beside a, the only free space that is large enough for it.
    TexRect* b = createtexture(20, 20, 0, &pixformat565);
    ASSERT_EQ(a->page, b->page);
    TexRect stale = *b;
    EXPECT_EQ(freetexture(b), 1);
    const TexRectNode* root = texturepage(a->page)->root;
    const uint16_t rootwidth = root->width;
    // The node still exists at the same corner and would be found, so its free flag is what has to
    // stop a second release. The unchanged root width shows that no further merge took place.
    EXPECT_EQ(freetexture(&stale), 0) << "its node is free already";
    EXPECT_EQ(root->width, rootwidth);
    EXPECT_EQ(freetexture(nullptr), 0);
    for (TexRect* filler : fillers) freetexture(filler);
    freetexture(a);
    freetexture(keep);
}

// The page format depends on the render kind: Direct3D picks from what the device offers, software
// takes the screen's format, and an unlisted kind makes nothing. renderkind is global, so it is
// set back to Glide before the end, the kind whose device TearDown() removes.
TEST_F(VramTest, RenderKinds) {
    renderkind = RENDERKIND_DIRECT3D;
    setvramdevice(RENDERKIND_DIRECT3D, nullptr);
    ASSERT_EQ(inittextures(0x600000), 1);
    ASSERT_EQ(startvram(), 1);  // the device's texture formats
    PixFormat a2{};
    PIX_parseformat(&a2, "a2 r5 g5 b4");
    const int32_t id = registerentries({0xFF000000});
    const PixFormat keyed = keyedformat(indexedformat(id), 0);
    struct Case {
        const PixFormat* request;
        const PixFormat* expected;
    } cases[] = {
        {&pixformat32, &pixformat32},    // the device offers 8-8-8-8
        {&a2, &pixformat1555},           // 1555 and 4444 both lose nothing: the first of the two
        {&keyed, &pixformat8},           // the same format
    };
    for (const Case& test : cases) {
        TexRect* texture = createtexture(16, 16, 0, test.request);
        ASSERT_NE(texture, nullptr);
        const PixFormat& format = texturepage(texture->page)->format;
        EXPECT_TRUE(PIX_sameformat(&format, test.expected)) << test.request->bits;
        EXPECT_EQ(format.flags & PIXF_KEYED, test.request->flags & PIXF_KEYED);
        EXPECT_EQ(usetexturepage(texture->page), 1) << "the device copy is made";
        freetexture(texture);
    }
    TexRect* texture = nullptr;
    renderkind = RENDERKIND_SOFTWARE;
    ASSERT_EQ(inittextures(0x400000), 1);
    texture = createtexture(16, 16, 0, &pixformat32);
    EXPECT_TRUE(PIX_sameformat(&texturepage(texture->page)->format, &screenpixformat));
    EXPECT_EQ(usetexturepage(texture->page), 1) << "the software display needs no device copy";
    freetexture(texture);
    renderkind = 2;
    EXPECT_EQ(createtexture(16, 16, 0, &pixformat32), nullptr) << "no such render kind";
    renderkind = RENDERKIND_GLIDE;
    setpageshape(true, true);
    // The page shape set above overrides the exact request: 20 rounds up to 32, and 4 is raised to
    // 32 to make the page square.
    texture = createtexture(20, 4, TEX_EXACT, &pixformat565);
    EXPECT_EQ(texturepage(texture->page)->width, 32u);
    EXPECT_EQ(texturepage(texture->page)->height, 32u);
    freetexture(texture);
}

}  // namespace

namespace {

// Creation fails here for want of memory and not for its arguments, so whatever was already taken
// for the page must be handed back.
TEST_F(VramTest, NoMemoryCopyNoPage) {
    const int32_t id = registerentries({0xFF000000});
    const PixFormat indexed = indexedformat(id);
    PLAT_setpagesavailable(false);
    EXPECT_EQ(createtexture(16, 16, 0, &indexed), nullptr);
    // Restored before the test ends, since the next one would otherwise get no pages.
    PLAT_setpagesavailable(true);
    EXPECT_EQ(pagecount(), 0u);
    EXPECT_EQ(residentbytes(), 0u);
    // The survivor is id, which the test registered; a leftover page palette would make the count
    // 2.
    EXPECT_EQ(PIX_palettecount(), 1u) << "nothing of the page is left";
}

}  // namespace
