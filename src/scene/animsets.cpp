/*
 * Holds the sprite archive handle and two sequence set pointers, and hands the scene's routines to
 * the display layers. The archive has to be open before the sets are loaded, and the sets are
 * forgotten before it closes.
 */
#include "scene/animsets.h"

#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive.h"
#include "presentation/cameras.h"
#include "render/sceneservices.h"
#include "render/sprite.h"
#include "scene/lighting.h"
#include "scene/playermodels.h"

uint16_t spritearchive = ARC_NONE;

// The two loaded animation sets: sequence ids 256..511 select the first, 512..767 the second.
static const SeqBank* animsets[2];

const SeqBank* getanimset(int32_t id)
{
    // The high byte picks the set: id 600 gives 2, hence index 1.
    if (id >= 256 && id <= 767)
        return animsets[(id >> 8) - 1];
    return nullptr;
}

void loadanimsets()
{
    animsets[0] = getspriteseq(SPRITEBANK_FIRSTSET);
    animsets[1] = getspriteseq(SPRITEBANK_SECONDSET);
}

// The entries stay with the sprite archive, which killsprites closes.
void freeanimsets() { animsets[0] = animsets[1] = nullptr; }

void opensprites()
{
    if (spritearchive == ARC_NONE)
        spritearchive = ARC_open(SPRITE_ARCHIVE, SPRITE_DIRECTORYSIZE);
}

void initsceneservices()
{
    ANIMST_setattach(attachtomodel);
    // Assigns the whole table at once. The archive handle goes in by address, so later opening
    // shows through.
    sceneservices = SceneServices{.getanimset = getanimset,
                                  .getjointpos = getjointpos,
                                  .lightangles = lightangles,
                                  .spritearchive = &spritearchive,
                                  .cameraheading = CAM_mainheading};
}
