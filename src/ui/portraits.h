// Player portraits of the menus, loaded in the background from "portrait.dat": each open portrait
// is a picture loader that fills one slot of a screen's picture table once its entry is in memory.
// The front end opens the archive with the first portrait and closes it with the last; elsewhere a
// portrait shows only when the archive is already open.
#pragma once
#include <cstdint>

struct KitPictures;
struct PictureLoader;
struct PlayerEntry;

constexpr uint32_t PORTRAIT_TABLESIZE = 29088;   // 2424 entries
// One object for the whole program: open archives are found by the address of their name.
inline constexpr char PORTRAIT_FILE[] = "portrait.dat";

struct PortraitRef {
    PictureLoader* loader;
    KitPictures* table;
    uint32_t slot;
};

// Starts a loader for the portrait id in the table's slot; false (the ref left empty) when the
// archive is not open or no loader can be made. An id beyond the archive's entries shows nothing.
bool openportrait(PortraitRef* ref, uint16_t id, KitPictures* table, uint32_t slot);
// The same with the player record's portrait id (0 without a record).
bool openportraitbyplayer(PortraitRef* ref, const PlayerEntry* player, KitPictures* table, uint32_t slot);
void setportrait(PortraitRef* ref, uint16_t id);
void setportraitbyplayer(PortraitRef* ref, const PlayerEntry* player);
void closeportrait(PortraitRef* ref);
// How many portraits are open, and the archive they read (ARC_NONE when none is open here).
int32_t PORTRAIT_opencount();
uint16_t PORTRAIT_archive();
