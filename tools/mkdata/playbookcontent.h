// The content of our playbooks: formations, plays, defences, the computer's play-calling scripts,
// the symbol sheets and the assignment library of custom plays.
#pragma once
#include "playbookwriter.h"

// Offensive book of a playbook index (0..31): the same plays with the index's own tendencies.
MkBook MKPB_offencebook(uint32_t index);
MkBook MKPB_defencebook();
std::array<MkPcall, 14> MKPB_callscripts();
std::array<std::vector<MkGlyph>, 7> MKPB_sheet(int sheet);
MkLibrary MKPB_library();
