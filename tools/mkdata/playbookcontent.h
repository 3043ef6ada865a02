// The content of our playbooks: formations, plays, defences, the computer's play-calling scripts,
// the symbol sheets and the assignment library of custom plays.
#pragma once
#include "playbookwriter.h"

// Offensive styles: each its own formation mix and call weights.
enum MkStyle : int { STYLE_POWERRUN, STYLE_SHORTPASS, STYLE_VERTICAL, STYLE_BALANCED, STYLE_COUNT };
// Offensive book of a playbook index (0..31) in a style.
MkBook MKPB_offencebook(uint32_t index, int style);
MkBook MKPB_defencebook();
std::array<MkPcall, 14> MKPB_callscripts();
std::array<std::vector<MkGlyph>, 7> MKPB_sheet(int sheet);
MkLibrary MKPB_library();
