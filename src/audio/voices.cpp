#include "audio/voices.h"

#include "audio/audioengine.h"
#include "audio/mixer.h"

// PLACEHOLDER: no envelopes, modulation or volume updates yet: the tick counts ticks and runs the tick hooks.
void AUD_voicetick() {
    AudEngine& engine = AUD_engine();
    ++engine.ticknesting;
    ++engine.tickcounter;
    for (int32_t i = 0; i < engine.tickhookcount; ++i) engine.tickhooks[i]();
    --engine.ticknesting;
}

// PLACEHOLDER: no groups yet: the voice becomes free.
void AUD_freevoice(int32_t voice) {
    AudEngine& engine = AUD_engine();
    if (!engine.voices || voice < 0 || voice >= engine.config.voicecount) return;
    AudVoice& v = engine.voices[voice];
    v.state = 0;
    v.groupserial = 0;
    v.agestamp = engine.tickcounter;
}

// PLACEHOLDER: no sound handles yet: every mixer voice is ramped out and its voice freed.
void AUD_stopall() {
    AudEngine& engine = AUD_engine();
    for (int32_t v = 0; v < engine.config.voicecount; ++v) {
        AudMixVoice* mv = AUD_mixvoice(v);
        if (mv && mv->active) AUD_mixstop(v);
        AUD_freevoice(v);
    }
}
