// Note data rendered to sound by FluidSynth with the General MIDI sound font at 22050 Hz (one synth
// thread, fixed reverb and chorus), through the content cache: the same tune gives the same samples
// on every build.
#pragma once
#include "musicdata.h"
#include "soundsynth.h"

struct MkStereo {
    MkSignal left, right;
};

// The tune's steps and a tail of reverb, from a reset synth.
MkStereo MKMUS_render(const MkTune& tune);
// Frees the synth (the next render starts it again).
void MKMUS_stopsynth();
