// The `kit` test screen of screenrig: one pane built from the screen kit: a menu widget sliding in
// from the right (a five-value option row with a value pop-up, a two-value row, a row per kind of
// message box, a name prompt, a row opening a pop-up of its own rows, a row opening an archive the
// data folder lacks, EXIT) and a list widget of 30 rows with scroll bars and a picture column loaded
// in the background. It prints a line per answer:
//     UITEST <what> <code or result> <values>
// and, with a frames folder, writes the frame after each answer (answer-NNN.png, from 000).
#pragma once
#include <cstdint>
#include <string>

struct ObjList;
struct ScreenDef;

ScreenDef* KIT_pane(ObjList* items, const std::string& framesdir);
void KIT_finish();
