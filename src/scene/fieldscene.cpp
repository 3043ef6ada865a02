#include "scene/fieldscene.h"

#include "league/players.h"
#include "presentation/gameanim.h"
#include "render/sprite.h"
#include "scene/animsets.h"

// PLACEHOLDER: no 3D scene: no sky, precipitation object, end zones, field surface, indicator, models,
// textures, net or portraits are made; the placement table holds two fixed spots, one beside each
// sideline; loading never waits for a peer.

// The fixed group spots of the two sides, in field units.
// The sprite work buffer: room for the largest frame of the library.
static constexpr uint32_t SPRITE_BUFFERPIXELS = 0x4000;

static const int32_t PLACEMENT[2][2] = {{-22 * (1 << 20), -5 * (1 << 20)}, {22 * (1 << 20), 5 * (1 << 20)}};

void initskycolour() {}
void initprecipitation() {}
void resetskyalpha() {}
void initendzones() {}
void initfieldsurface(int32_t) {}
void initindicator(uint16_t, int32_t) {}
// PLACEHOLDER: indicators are not drawn, so they keep no link.
void setindicatorlink(ObjRecord*, ObjRecord*) {}
void freeindicator() {}
void freefieldobject() { ANIM_freesprites(); }
void removefgnet() {}
void initmatchscene()
{
    ANIM_loadsprites();
    opensprites();
    resetsprites();
    allocspritebuffer(SPRITE_BUFFERPIXELS);
}
void openportraitfile() {}
void closeportraitfile() {}

void getsyncedplacement(int32_t a[4], int32_t b[4], int32_t index)
{
    const int32_t* spot = PLACEMENT[index & 1];
    a[0] = spot[0];
    a[1] = spot[1];
    a[2] = a[3] = 0;
    for (int i = 0; i < 4; i++)
        b[i] = 0;
}

void loadingnetsync() {}
void addfieldwear(int32_t, int32_t, int32_t) {}
