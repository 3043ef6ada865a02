// Thousands of random creates, uploads, draws and frees against the texture manager, checked for
// overlapping rectangles and against the pixels each texture was given.
#include "render/vram.h"

#include "vram_fixture.h"

#include <cstring>
#include <map>
#include <random>

namespace {

// Entry 0 of each test palette. make() keys indexed formats on index 0, so this is the colour that
// has to end up as the page's colour key.
constexpr uint32_t KEYCOLOUR = 0xFF100810;

// The two indexed kinds come last because kind >= INDEXED tests for both, and make() picks a kind
// with below(4); a new kind must respect both.
enum Kind { SIXTEENBIT, THIRTYTWOBIT, INDEXED, INDEXEDON16 };

// What the test believes about one texture: the bytes last uploaded, with their format and pitch,
// so that page memory can be compared with them many steps later.
struct Live {
    TexRect* texture;
    Kind kind;
    PixFormat format;
    uint32_t pitch;
    std::vector<uint8_t> pixels;
};

class VramRandom : public VramTest {
protected:
    // The fixed seed gives the same run each time; one draw more or fewer shifts what follows it.
    std::mt19937 random{0x7E41};  // the test's own generator
    std::vector<int32_t> palettes;
    std::vector<Live> live;

    // Needs n above zero, so callers that index live test for an empty vector first.
    uint32_t below(uint32_t n) { return uint32_t(random() % n); }

    // Palettes whose entry 0 is the key colour and whose other entries are distinct and never it.
    void makepalettes() {
        for (uint32_t p = 0; p < 40; p++) {
            std::vector<uint32_t> entries(2 + below(63));
            entries[0] = KEYCOLOUR;
            // p * 64 + i is unique because i stays below 64, and the odd multiplier keeps the
            // products distinct in the 24 colour bits even when they overflow into the alpha byte.
            for (uint32_t i = 1; i < entries.size(); i++) entries[i] = 0xFF000000 | (p * 64 + i) * 0x00030507u;
            palettes.push_back(registerentries(entries));
        }
    }

    Live make() {
        Live entry{};
        entry.kind = Kind(below(4));
        // below(20) is zero once in twenty, so 19 of 20 sides are 1 to 48 and the rest may reach
        // 256.
        uint32_t width = 1 + below(below(20) ? 48 : 256), height = 1 + below(below(20) ? 48 : 256);
        uint32_t flags = (below(10) ? 0u : uint32_t(TEX_EXACT)) | (below(10) ? 0u : uint32_t(TEX_MIPMAPS));
        const PixFormat* sixteen[] = {&pixformat1555, &pixformat565, &pixformat4444};
        switch (entry.kind) {
        case SIXTEENBIT:
            entry.format = *sixteen[below(3)];
            if (below(3) == 0) entry.format = keyedformat(entry.format, random() & 0xFFFF);
            break;
        case THIRTYTWOBIT: entry.format = pixformat32; break;
        case INDEXED:
        case INDEXEDON16:
            entry.format = keyedformat(indexedformat(palettes[below(uint32_t(palettes.size()))]), 0);
            if (entry.kind == INDEXEDON16) {
                // Keeping alpha puts indexed pixels on a 16-bit page, so checkpixels() converts
                // this kind instead of comparing indices.
                entry.format.flags |= PIXF_KEEPALPHA;
                flags |= TEX_ON16BIT;
            }
            break;
        }
        entry.texture = createtexture(width, height, flags, &entry.format);
        if (!entry.texture) return entry;
        // Creation can enlarge a thin texture, so the buffer is sized from the texture and not
        // from the request.
        width = entry.texture->width;
        height = entry.texture->height;
        const uint32_t bytes = entry.format.bits / 8;
        // Up to 7 spare bytes a row expose code that takes the row length for the pitch.
        entry.pitch = width * bytes + below(8);
        entry.pixels.resize(size_t(entry.pitch) * height);
        const uint32_t count = entry.kind >= INDEXED ? PIX_getpalette(entry.format.paletteid)->count : 256;
        for (uint8_t& byte : entry.pixels) byte = uint8_t(entry.kind >= INDEXED ? below(count) : random());
        EXPECT_EQ(uploadtexture(entry.texture, entry.pixels.data(), entry.pitch, &entry.format), 1);
        return entry;
    }

    void checkpixels(const Live& entry) {
        const TexRect* texture = entry.texture;
        const TexPage* page = texturepage(texture->page);
        ASSERT_NE(page, nullptr);
        const uint32_t bytes = page->format.bits / 8, pagepitch = page->width * bytes;
        std::vector<uint8_t> expected(texture->width * bytes);
        for (uint32_t y = 0; y < texture->height; y++) {
            const uint8_t* row = entry.pixels.data() + size_t(y) * entry.pitch;
            const uint8_t* texels = page->memory + size_t(texture->y + y) * pagepitch + texture->x * bytes;
            if (entry.kind == INDEXED) {
                int32_t slot = -1;
                for (uint32_t k = 0; k < PAGEKEYS; k++)
                    if ((page->keys[k].flags & KEY_USED) && page->keys[k].paletteid == entry.format.paletteid)
                        slot = int32_t(k);
                ASSERT_GE(slot, 0);
                for (uint32_t x = 0; x < texture->width; x++) {
                    // Palette colours are distinct, so an index keeps its place within the key's
                    // run: with base 8, index 3 is stored as 11. Index 0 becomes the page's colour
                    // key instead.
                    const uint32_t want = row[x] == 0 ? page->format.colourkey : page->keys[slot].base + row[x];
                    ASSERT_EQ(texels[x], want) << "index " << int(row[x]) << " at " << x << "," << y;
                }
                continue;
            }
            ASSERT_EQ(PIX_convertrow(row, &entry.format, expected.data(), &page->format, texture->width), 1);
            ASSERT_EQ(std::memcmp(expected.data(), texels, expected.size()), 0)
                << "row " << y << " of a " << texture->width << "x" << texture->height << " texture, kind " << entry.kind;
        }
    }

    void checkrectangles() {
        std::map<uint16_t, std::vector<const TexRect*>> pages;
        for (const Live& entry : live) pages[entry.texture->page].push_back(entry.texture);
        for (const auto& [handle, textures] : pages) {
            const TexPage* page = texturepage(handle);
            ASSERT_NE(page, nullptr);
            for (size_t i = 0; i < textures.size(); i++) {
                const TexRect* a = textures[i];
                ASSERT_LE(a->x + a->width, int(page->width));
                ASSERT_LE(a->y + a->height, int(page->height));
                for (size_t j = i + 1; j < textures.size(); j++) {
                    const TexRect* b = textures[j];
                    // Two rectangles are apart if one ends at or before the other's start on
                    // either axis; 0..30 and 30..60 touch without overlapping.
                    const bool apart = a->x + a->width <= b->x || b->x + b->width <= a->x ||
                                       a->y + a->height <= b->y || b->y + b->height <= a->y;
                    ASSERT_TRUE(apart) << "overlap on page " << handle;
                }
            }
        }
    }
};

TEST_F(VramRandom, CreatesUploadsAndFreesKeepPagesConsistent) {
    ASSERT_EQ(inittextures(256 * 1024), 1);
    devicerecord.capacity = 40;
    // At 4 MB or more, requests with TEX_MIPMAPS can get real mip levels.
    devicerecord.memory = 0x800000;
    makepalettes();
    uint32_t made = 0, refused = 0, peak = 0;
    for (uint32_t step = 0; step < 8000; step++) {
        // Of 100 values, 58 create, 7 draw, 5 upload again and 30 free. At 1600 textures the
        // creating values fall through to drawing, which caps the number alive.
        const uint32_t choice = below(100);
        if (choice < 58 && live.size() < 1600) {
            Live entry = make();
            if (entry.texture) {
                made++;
                live.push_back(std::move(entry));
            } else {
                refused++;
            }
        } else if (choice < 65 && !live.empty()) {
            usetexturepage(live[below(uint32_t(live.size()))].texture->page);
        } else if (choice < 70 && !live.empty()) {
            Live& entry = live[below(uint32_t(live.size()))];
            for (uint8_t& byte : entry.pixels)
                byte = uint8_t(entry.kind >= INDEXED ? below(PIX_getpalette(entry.format.paletteid)->count) : random());
            ASSERT_EQ(uploadtexture(entry.texture, entry.pixels.data(), entry.pitch, &entry.format), 1);
        } else if (!live.empty()) {
            const uint32_t i = below(uint32_t(live.size()));
            ASSERT_EQ(freetexture(live[i].texture), 1);
            live[i] = std::move(live.back());
            live.pop_back();
        }
        peak = std::max(peak, uint32_t(live.size()));
        if (step % 1000 == 999) {
            checkrectangles();
            for (const Live& entry : live) checkpixels(entry);
            // A fatal assertion inside a helper returns only from that helper, so the run has to
            // be stopped here.
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(made, 2500u);
    EXPECT_GT(peak, MAXPAGES) << "pages were shared";
    checkrectangles();
    for (const Live& entry : live) checkpixels(entry);
    // Flushing drops device copies but must leave the pixels in page memory.
    flushtextures();
    for (const Live& entry : live) checkpixels(entry);
    for (const Live& entry : live) ASSERT_EQ(freetexture(entry.texture), 1);
    live.clear();
    EXPECT_EQ(pagecount(), 0u);
    for (uint32_t handle = 0; handle < MAXPAGES; handle++) EXPECT_EQ(texturepage(uint16_t(handle)), nullptr);
    EXPECT_EQ(residentbytes(), 0u);
    // The test's own references go last, so a palette still counted afterwards would be one that a
    // page or key kept.
    for (int32_t id : palettes) PIX_releasepalette(id);
    EXPECT_EQ(PIX_palettecount(), 0u) << "no page or key holds a palette";
    RecordProperty("refused", int(refused));
}

}  // namespace
