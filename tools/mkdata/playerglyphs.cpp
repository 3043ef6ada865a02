// Writes the player art into "model01.dat" and "igt.dat": meshes, images and palettes from the art
// makers, and the jersey glyphs rasterised with FreeType from the DejaVu faces (through the content
// cache).
#include "contentcache.h"
#include "mkdata.h"
#include "playerartwriter.h"
#include "scene/teamtextures.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// ---- glyphs (FreeType, through the content cache) ----

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/";

// Reads the whole file into memory; both the cache key and the rasteriser work from these bytes.
std::vector<uint8_t> readfont(const std::string& name) {
    std::ifstream in(DEJAVU + name, std::ios::binary);
    if (!in) MK_fail("cannot read " + DEJAVU + name + ": the DejaVu fonts (Debian package fonts-dejavu-core) are needed");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The input of one glyph run. It reaches rasterglyphs as an untyped pointer, and glyphs hashes its
// contents into the cache key, so a new field that affects the pixels must be added there too.
struct GlyphJob {
    std::string font;
    uint32_t w, h;
    int edge;           // edge width in pixels
    // Characters are consecutive codes from here: '0' with count 10 gives '0' to '9'.
    char first;
    uint32_t count;
};

// Every character of the job, each w x h bytes: 1 where the glyph is, 2 for `edge` pixels around
// it, 0 elsewhere; the glyph scaled to fill the cell's height less the edge, centred.
std::vector<uint8_t> rasterglyphs(void* context) {
    const GlyphJob& job = *static_cast<const GlyphJob*>(context);
    // FreeType does not copy a memory font, so this buffer must stay alive and unchanged until
    // FT_Done_Face.
    std::vector<uint8_t> bytes = readfont(job.font);
    FT_Library lib;
    if (FT_Init_FreeType(&lib)) MK_fail("FreeType does not start");
    FT_Face face;
    if (FT_New_Memory_Face(lib, bytes.data(), FT_Long(bytes.size()), 0, &face)) MK_fail("FreeType cannot open " + job.font);
    std::vector<uint8_t> out;
    // The edge is taken off both top and bottom, so an edge of 2 leaves four rows fewer for the
    // glyph.
    const int inner = int(job.h) - 2 * job.edge;
    for (uint32_t i = 0; i < job.count; ++i) {
        const char ch = char(job.first + i);
        std::vector<uint8_t> cell(size_t(job.w) * job.h, 0);
        // Find the pixel size whose glyph box fits the inner cell.
        for (int size = inner + 6; size >= 4; --size) {
            // The size is the font's em height, and a digit is shorter than that, so the search
            // starts above the inner height and goes down; the first size that fits wins. Width 0
            // means the same as the height.
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
            // A character that fails to load, or fits at no size down to 4, still yields a blank
            // cell, so the ones after it keep their offsets.
            if (FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) break;
            const FT_Bitmap& bm = face->glyph->bitmap;
            if (int(bm.rows) > inner || int(bm.width) > int(job.w) - 2 * job.edge) continue;
            // Centres the bitmap's box and ignores the baseline, so a full stop sits at
            // mid-height. An odd spare pixel goes right or below: an 11 wide glyph in a 16 wide
            // cell gets 2 left and 3 right. The fit test leaves at least the edge width on each
            // side.
            const int ox = (int(job.w) - int(bm.width)) / 2, oy = (int(job.h) - int(bm.rows)) / 2;
            for (int y = 0; y < int(bm.rows); ++y)
                for (int x = 0; x < int(bm.width); ++x)
                    if (bm.buffer[y * bm.pitch + x] >= 110) cell[size_t(oy + y) * job.w + size_t(ox + x)] = 1;
            break;
        }
        std::vector<uint8_t> edged = cell;
        for (int y = 0; y < int(job.h); ++y)
            for (int x = 0; x < int(job.w); ++x) {
                if (cell[size_t(y) * job.w + x]) continue;
                bool near = false;
                // Searches a square, 5 x 5 for an edge of 2, so corners are edged diagonally as
                // well. With edge 0 it sees only the empty pixel itself and no 2 is written.
                for (int dy = -job.edge; dy <= job.edge && !near; ++dy)
                    for (int dx = -job.edge; dx <= job.edge && !near; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        near = xx >= 0 && yy >= 0 && xx < int(job.w) && yy < int(job.h) && cell[size_t(yy) * job.w + xx] == 1;
                    }
                if (near) edged[size_t(y) * job.w + x] = 2;
            }
        // Cells follow each other without gaps: character i starts at byte i * w * h.
        out.insert(out.end(), edged.begin(), edged.end());
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return out;
}

// The key takes the font's contents, not its name, so a replaced font file gives a new key.
std::vector<uint8_t> glyphs(const GlyphJob& job) {
    MkHash key;
    MKCACHE_begin(key, "jerseyglyphs", 1);
    std::vector<uint8_t> file = readfont(job.font);
    MKCACHE_add(key, file.data(), file.size());
    MKCACHE_addnumber(key, job.w);
    MKCACHE_addnumber(key, job.h);
    MKCACHE_addnumber(key, job.edge);
    MKCACHE_addnumber(key, job.first);
    MKCACHE_addnumber(key, job.count);
    // Another FreeType release may render differently, so its version is part of the key; 1.2.3
    // would give 10203.
    MKCACHE_addnumber(key, FREETYPE_MAJOR * 10000 + FREETYPE_MINOR * 100 + FREETYPE_PATCH);
    // The cast only satisfies the callback's untyped pointer; rasterglyphs reads the job as const.
    return MKCACHE_make(MKCACHE_key(key), rasterglyphs, const_cast<GlyphJob*>(&job));
}

}  // namespace

// Both lists must already have their full size, since entries are assigned by index and the lists
// never grow.
void MK_playerart(std::vector<MkEntry>& igt, std::vector<MkEntry>& model01) {
    auto put = [](std::vector<MkEntry>& list, uint32_t entry, std::vector<uint8_t> data) {
        if (entry >= list.size()) MK_fail("player art entry " + std::to_string(entry) + " lies past its archive");
        list[entry] = MkEntry{std::move(data), true};
    };
    // Glyphs: letters, small digits, eight large-digit styles.
    put(model01, MODELART_LETTERS, glyphs({"DejaVuSansCondensed-Bold.ttf", GLYPH_LETTERW, GLYPH_LETTERH, 0, '.', GLYPH_LETTERS}));
    put(model01, MODELART_SMALLDIGITS, glyphs({"DejaVuSansCondensed-Bold.ttf", GLYPH_SMALLW, GLYPH_SMALLH, 0, '0', 10}));
    // The position in this table is the style number. Styles 0-2 and 3-5 are the same three faces
    // with edges of 2 and 1.
    const GlyphJob large[8] = {
        {"DejaVuSans-Bold.ttf", GLYPH_LARGEW, GLYPH_LARGEH, 2, '0', 10}, {"DejaVuSansCondensed-Bold.ttf", GLYPH_LARGEW, GLYPH_LARGEH, 2, '0', 10},
        {"DejaVuSerif-Bold.ttf", GLYPH_LARGEW, GLYPH_LARGEH, 2, '0', 10}, {"DejaVuSans-Bold.ttf", GLYPH_LARGEW, GLYPH_LARGEH, 1, '0', 10},
        {"DejaVuSansCondensed-Bold.ttf", GLYPH_LARGEW, GLYPH_LARGEH, 1, '0', 10}, {"DejaVuSerif-Bold.ttf", GLYPH_LARGEW, GLYPH_LARGEH, 1, '0', 10},
        {"DejaVuSerifCondensed-Bold.ttf", GLYPH_LARGEW, GLYPH_LARGEH, 2, '0', 10}, {"DejaVuSansMono-Bold.ttf", GLYPH_LARGEW, GLYPH_LARGEH, 2, '0', 10}};
    for (uint32_t i = 0; i < 8; ++i) put(model01, MODELART_LARGEDIGITS + i, glyphs(large[i]));

    // Skin palettes (tones 1, 0, 2) and the officials' palettes.
    put(model01, MODELART_SKINTONE1, MKART_palette(ARTPAL_SKIN, 1, 0));
    put(model01, MODELART_SKINTONE0, MKART_palette(ARTPAL_SKIN, 0, 0));
    put(model01, MODELART_SKINTONE2, MKART_palette(ARTPAL_SKIN, 2, 0));
    put(model01, MODELART_OFFICIALPAL3, MKART_palette(ARTPAL_OFFICIALWHITECAP, 0, 0));
    put(model01, MODELART_OFFICIALPAL2, MKART_palette(ARTPAL_OFFICIAL, 0, 0));

    // Shared team images 461-468, the special teams' and the officials' images.
    for (uint32_t i = 0; i < TEAMIMAGES; ++i) put(model01, MODELART_SHAREDIMAGES + i, MKART_image(int(ARTIMG_HELMET + i), 2));
    // Every special team gets the same images. Adding i to the first constant relies on the order
    // of the ARTIMG values matching the order of the entries.
    for (uint32_t t = MODELART_SPECIALFIRST; t <= MODELART_SPECIALLAST; ++t)
        for (uint32_t i = 0; i < TEAMIMAGES; ++i) put(model01, MKART_specialfirst(t) + i, MKART_image(int(ARTIMG_HELMET + i), 2));
    for (uint32_t i = 0; i < OFFICIALIMAGES; ++i)
        put(model01, MODELART_OFFICIALIMAGES + i, MKART_image(int(ARTIMG_OFFICIALSHIRT + i), 0));

    // Meshes: levels 0-1 shared, then 2-5 per build; officials; the special sets.
    put(model01, MODELART_MESHES, MKART_mesh(1, 0));
    // Grouped by level, then build: level 4, build 1 lands at 1 + 3 * 2 + 1 = 8, and the loops
    // fill offsets 1 to 12.
    for (int b = 0; b < 3; ++b)
        for (int level = 2; level <= 5; ++level) put(model01, MODELART_MESHES + 1 + 3 * uint32_t(level - 2) + uint32_t(b), MKART_mesh(b, level));
    put(model01, MODELART_OFFICIALMESHES, MKART_mesh(3, 1));
    put(model01, MODELART_OFFICIALMESHES + 1, MKART_mesh(3, 2));
    put(model01, MODELART_OFFICIALMESHES + 2, MKART_mesh(3, 5));
    // Three consecutive entries per id, all of the medium build: id 179 fills 634-636 and id 180
    // starts at 637.
    for (uint32_t t = MODELART_SPECIALFIRST; t <= MODELART_SPECIALLAST; ++t) {
        put(model01, 3 * t + 97, MKART_mesh(1, 0));
        put(model01, 3 * t + 98, MKART_mesh(1, 2));
        put(model01, 3 * t + 99, MKART_mesh(1, 5));
    }

    // Per team art index: helmet (with its own palette), socks, jersey template, forearms and the
    // two palettes of each uniform.
    for (uint32_t a = 0; a < UNIFORM_ARTTEAMS; ++a) {
        put(igt, IGTART_IMAGE0 + a, MKART_image(ARTIMG_HELMET, a));
        put(igt, IGTART_IMAGE4 + a, MKART_image(ARTIMG_SOCKS, a));
        put(igt, IGTART_IMAGE6 + a, MKART_image(ARTIMG_JERSEY, a));
        // The two uniforms of a team are interleaved, so index 5 uses offsets 10 and 11. The
        // forearm image is the same for both; only the palettes depend on u.
        for (uint32_t u = 0; u < 2; ++u) {
            put(igt, IGTART_IMAGE1 + 2 * a + u, MKART_image(ARTIMG_FOREARM, a));
            put(igt, IGTART_PALETTE1 + 2 * a + u, MKART_palette(ARTPAL_TEAM, a, u));
            put(igt, IGTART_PALETTE2 + 2 * a + u, MKART_palette(ARTPAL_TEAMSECOND, a, u));
        }
    }
    put(igt, IGTART_SHAREDPAGE, MKART_image(ARTIMG_PLAINHELMET, 2));
}
