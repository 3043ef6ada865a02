/*
 * Counts the open portraits and ties the shared archive to that count. openportrait finds the
 * archive, or in the front end opens it, and makes a loader; setportrait points that loader at
 * another entry; closeportrait destroys it and lets go of the archive when the count reaches zero.
 * A ref without a loader is ignored by the last two.
 */
#include "ui/portraits.h"

#include "engine/archive.h"
#include "league/players.h"
#include "ui/screenkit.h"

namespace {

int32_t opencount;
uint16_t archive = ARC_NONE;
bool ownarchive;   // opened here (the front end), so closed with the last portrait

bool frontend() { return uiservices.frontend && uiservices.frontend(); }

// The archive entry a portrait id shows; -1 (nothing) for an id past the archive's entries.
int16_t entryof(uint16_t id) {
    if (archive == ARC_NONE || id >= ARC_entrycount(archive) || id > INT16_MAX) return -1;
    return int16_t(id);
}

uint16_t portraitid(const PlayerEntry* player) { return player ? PLAYER_portrait(*player) : 0; }

}  // namespace

bool openportrait(PortraitRef* ref, uint16_t id, KitPictures* table, uint32_t slot) {
    if (!ref) return false;
    *ref = PortraitRef{};
    if (archive == ARC_NONE || (opencount == 0 && ARC_findopen(PORTRAIT_FILE) != archive)) {
        archive = ARC_findopen(PORTRAIT_FILE);
        ownarchive = false;
        if (archive == ARC_NONE && frontend()) {
            archive = ARC_open(PORTRAIT_FILE, PORTRAIT_TABLESIZE);
            ownarchive = archive != ARC_NONE;
        }
    }
    if (archive == ARC_NONE) return false;
    ref->loader = GS_createanim(archive, entryof(id), table, slot);
    if (!ref->loader) {
        // A failed first open must undo its own archive open here, since no portrait is left whose
        // close would do it.
        if (opencount == 0 && ownarchive) ARC_close(archive);
        if (opencount == 0) archive = ARC_NONE, ownarchive = false;
        return false;
    }
    ref->table = table;
    ref->slot = slot;
    opencount++;
    return true;
}

bool openportraitbyplayer(PortraitRef* ref, const PlayerEntry* player, KitPictures* table, uint32_t slot) {
    return openportrait(ref, portraitid(player), table, slot);
}

void setportrait(PortraitRef* ref, uint16_t id) {
    if (ref && ref->loader) GS_animstep(ref->loader, entryof(id));
}

void setportraitbyplayer(PortraitRef* ref, const PlayerEntry* player) { setportrait(ref, portraitid(player)); }

void closeportrait(PortraitRef* ref) {
    if (!ref || !ref->loader) return;
    // The loader goes first: destroying it releases its entry, which needs the archive that may be
    // closed below.
    GS_destroyanim(ref->loader);
    *ref = PortraitRef{};
    if (opencount > 0) opencount--;
    if (opencount == 0) {
        if (ownarchive && archive != ARC_NONE) ARC_close(archive);
        archive = ARC_NONE;
        ownarchive = false;
    }
}

int32_t PORTRAIT_opencount() { return opencount; }
uint16_t PORTRAIT_archive() { return archive; }
