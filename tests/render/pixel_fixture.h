// An arena, the palette registry and the preset formats for tests of the pixel library and the
// texture manager.
#pragma once
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "render/palettes.h"
#include "render/pixformat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Gives each test its own arena and an empty registry, so ids start at 0 in every test.
class PixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 24u << 20, 60000, 8};
        // The arena comes up before the palettes and, in TearDown, goes down after them.
        MEM_init(&startup);
        PIX_initpalettes();
        renderkind = RENDERKIND_GLIDE;
        initpixformats(renderkind);
    }
    void TearDown() override {
        PIX_killpalettes();
        MEM_shutdown();
    }

    // A palette of 32-bit entries 0xAARRGGBB.
    static int32_t registerentries(std::vector<uint32_t> entries) {
        // The descriptor points into the by-value vector, which dies on return, so the pointer is
        // good for this call only.
        PaletteDesc desc{0xFF0000, 0xFF00, 0xFF, 0xFF000000, uint32_t(entries.size()), 32, entries.data()};
        return PIX_registerpalette(&desc);
    }
    static const uint32_t* entriesof(int32_t id) {
        // The id must be registered, because the palette pointer is used unchecked.
        return static_cast<const uint32_t*>(PIX_getpalette(id)->entries);
    }
    static PixFormat indexedformat(int32_t paletteid, uint32_t bits = 8) {
        PixFormat format = pixformat8;
        format.bits = bits;
        format.paletteid = paletteid;
        return format;
    }
    // Changes a by-value copy, so the shared presets stay unkeyed.
    static PixFormat keyedformat(PixFormat format, uint32_t key) {
        format.flags |= PIXF_KEYED;
        format.colourkey = key;
        return format;
    }
};
