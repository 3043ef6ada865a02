// The player figures' art: body meshes, uniform images, palettes and number glyphs, as entries of
// "model01.dat" and "igt.dat".
#pragma once
#include "archivewriter.h"

#include <cstdint>
#include <vector>

// Fills the player art entries of both archives (the vectors are their whole entry lists).
void MK_playerart(std::vector<MkEntry>& igt, std::vector<MkEntry>& model01);

// Palettes (256 A1R5G5B5 colours) and image entries (header, pixels, the image's own palette when
// it has one) of the art; a is the art index (the skin tone for skin palettes).
enum : int { ARTPAL_TEAM, ARTPAL_TEAMSECOND, ARTPAL_SKIN, ARTPAL_OFFICIALWHITECAP, ARTPAL_OFFICIAL };
enum : int {
    ARTIMG_HELMET, ARTIMG_FOREARM, ARTIMG_FACE, ARTIMG_PANTS, ARTIMG_SOCKS, ARTIMG_DETAIL, ARTIMG_JERSEY, ARTIMG_SLEEVE,
    ARTIMG_OFFICIALSHIRT, ARTIMG_OFFICIALPANTS, ARTIMG_OFFICIALFACE, ARTIMG_OFFICIALCAP, ARTIMG_OFFICIALSOCKS,
    ARTIMG_OFFICIALARM,
    ARTIMG_PLAINHELMET,   // the shared page: a helmet without logo, its shell in the custom helmet's ramp
};
// The shading ramps of the team and official palettes besides the shared ones (teamtextures.h): 8
// shades each, darkest first, but the white's 7.
enum : uint32_t {
    ARTRAMP_HELMET = 17, ARTRAMP_PANTS = 25, ARTRAMP_TRIM = 33, ARTRAMP_MASK = 41, ARTRAMP_SHOE = 49, ARTRAMP_WHITE = 57,
    ARTRAMP_SOCK = 80, ARTRAMP_LOGO = 88, ARTRAMP_GLOVE = 96, ARTRAMP_SLEEVE = 104, ARTRAMP_END = 112,
};
std::vector<uint8_t> MKART_palette(int kind, uint32_t a, uint32_t uniform);
// Puts count shades of colour (r, g, b), 0-255, darkest first, into pal[first ..] the way the art's
// own ramps are made.
void MKART_ramp(uint16_t* pal, uint32_t first, double r, double g, double b, int count = 8);
std::vector<uint8_t> MKART_image(int kind, uint32_t a);
// The first of the eight image entries of special team id t (179-189).
uint32_t MKART_specialfirst(uint32_t t);
// A body mesh entry: build 0 slim, 1 medium, 2 large, 3 an official; level of detail 0-5.
std::vector<uint8_t> MKART_mesh(int build, int level);
