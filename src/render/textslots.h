// The eight text slots: fonts of a font archive that display text draws with.
#pragma once
#include <cstdint>

struct ObjList;

constexpr int TEXTSLOTS = 8;

void inittext(ObjList* list, int32_t x, int32_t y, const char* archive, uint32_t tablesize);
void killtext();
// The first free slot filled from the font entry; -1 when all eight are taken (nothing is filled).
int32_t alloctextslot(int32_t entry);
void freetextslot(int32_t slot);
// ORs flags into the slot's flag word; a slot outside 0..7 is refused with a message.
void settextslotflags(int32_t slot, uint32_t flags);
// The slot's font entry (-1 when free) and flag word.
int32_t textslotentry(int32_t slot);
uint32_t textslotflags(int32_t slot);
