// The match's on-screen display art: the overlay pictures of the match image set (score bug, score
// bar and its companions, down box, message and statistics boxes, name tag, centre messages, the
// half-time box), the common-set team-colour pieces they recolour, and the score bug's picture of
// "pix01.dat". A broadcast look: dark translucent panels, team-colour bars, white and gold lettering.
#pragma once
#include "drawlistwriter.h"

#include <cstdint>
#include <vector>

// Puts each display image into `images` at index id / 4 (the vector grows as needed).
void MKDISP_matchimages(std::vector<MkImage>& images);
// The common-set pieces, at indices `first` on (KIT_TEAMCHIP ...).
void MKDISP_commonimages(std::vector<MkImage>& images, uint16_t first);
// The score bug's panel: picture 287 of "pix01.dat".
std::vector<uint8_t> MKDISP_bugpicture();
// The play-calling screen's declaration ("holding.dat" 80: its panels' images and where their
// pictures rest) and its diagram pictures' colours (82).
std::vector<uint8_t> MKDISP_pcalldeclaration();
std::vector<uint8_t> MKDISP_pcallcolours();
