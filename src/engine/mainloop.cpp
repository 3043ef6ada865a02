/*
 * Plays the clips a mode queued and then switches to the mode after them, and flushes textures and
 * signals the loading thread around a suspend; a null entry in mainservices skips that call.
 */
#include "engine/mainloop.h"

#include "engine/app.h"
#include "engine/memory.h"

ModeFunction currentmode;
ClipRequest cliprequest;
MainServices mainservices;

void clipmode() {
    int32_t count = cliprequest.count;
    if (count < 0) count = 0;
    // With count 2 the end marker goes into clips[2]; a list of eight has no slot left for one.
    if (count < 8) cliprequest.clips[count] = -1;
    cliprequest.count = 0;
    MEM_flushdeferred();
    // Entries past the end marker read as no clip.
    int32_t clip[4];
    bool ended = false;
    for (int i = 0; i < 4; i++) {
        if (cliprequest.clips[i] == -1) ended = true;
        clip[i] = ended ? -1 : cliprequest.clips[i];
    }
    if (mainservices.playclip) mainservices.playclip(clip[0], clip[1], clip[2], clip[3]);
    currentmode = cliprequest.next;
}

void suspendgame() {
    if (mainservices.flushtextures) mainservices.flushtextures();
    if (mainservices.pauseloadingthread) mainservices.pauseloadingthread(0);
}

void resumegame() {
    if (mainservices.flushtextures) mainservices.flushtextures();
    if (mainservices.pauseloadingthread) mainservices.pauseloadingthread(1);
}

void APP_requestquit() { APP_closewindow(); }
