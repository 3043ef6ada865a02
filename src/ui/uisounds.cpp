/*
 * Plays the two menu clicks only while bit 0 of a shared word is clear; each push needs its own
 * restore.
 */
#include "ui/uisounds.h"

#include "audio/sound.h"

// Holds 32 levels; a deeper push drops the oldest bit.
static uint32_t mutestack;

static constexpr int32_t SOUND_PREV = 19;
static constexpr int32_t SOUND_NEXT = 20;
static constexpr int32_t CLICK_VOLUME = 70;
static constexpr int32_t CLICK_SIDE = 2048;

uint32_t UI_soundmute()
{
    uint32_t old = mutestack;
    mutestack = mutestack * 2 + 1;
    return old;
}

// From 1 this gives 2, so clicks sound until restore returns 1.
void UI_soundunmute() { mutestack *= 2; }
void UI_soundrestore() { mutestack >>= 1; }
bool UI_soundmuted() { return (mutestack & 1) != 0; }

void UI_soundprev()
{
    if (!UI_soundmuted())
        SND_playeffectat(SOUND_PREV, CLICK_VOLUME, -CLICK_SIDE, 0);
}

void UI_soundnext()
{
    if (!UI_soundmuted())
        SND_playeffectat(SOUND_NEXT, CLICK_VOLUME, CLICK_SIDE, 0);
}
