// The winner scenes' art: the background tiles of "pix01.dat" (the champions' and the milestone's,
// 160 x 240 each, four across and two down fill a 640 x 480 screen), the six pictures of the match
// image set (titles and the two cards of each scene, marker parts 103-108 on their left and right
// edges) and the milestone captions ("holding.dat" text table 116).
#pragma once
#include "drawlistwriter.h"

#include <cstdint>
#include <string>
#include <vector>

// The winner pictures put into `images` at index id / 4 (the vector grows as needed).
void MKWIN_images(std::vector<MkImage>& images);
// Tile i (0..7) of a scene's background (champions: true), a picture record.
std::vector<uint8_t> MKWIN_tile(bool champions, int i);
// The 99 milestone captions, strings 1..99 of the table (each unique, upper case, "|" breaks a
// line).
std::vector<std::string> MKWIN_captions();
