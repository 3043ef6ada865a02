#include "scene/animsets.h"

#include "engine/animids.h"
#include "engine/archive.h"
#include "presentation/cameras.h"
#include "render/sceneservices.h"
#include "render/sprite.h"
#include "scene/lighting.h"
#include "scene/playermodels.h"

uint16_t spritearchive = ARC_NONE;

// PLACEHOLDER: the player models load no animation sets of their own yet: the sets are the sprite
// library's first and second banks.
const SeqBank* getanimset(int32_t id)
{
    if (id >= 256 && id <= 511)
        return getspriteseq(SPRITEBANK_FIRSTSET);
    if (id >= 512 && id <= 767)
        return getspriteseq(SPRITEBANK_SECONDSET);
    return nullptr;
}

void opensprites()
{
    if (spritearchive == ARC_NONE)
        spritearchive = ARC_open(SPRITE_ARCHIVE, SPRITE_DIRECTORYSIZE);
}

void initsceneservices()
{
    sceneservices = SceneServices{.getanimset = getanimset,
                                  .getjointpos = getjointpos,
                                  .lightangles = lightangles,
                                  .spritearchive = &spritearchive,
                                  .cameraheading = CAM_mainheading};
}
