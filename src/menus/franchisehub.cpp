#include "menus/franchisehub.h"

#include <iterator>

#include "menus/playweek.h"
#include "modes/coaches.h"
#include "modes/franchise.h"

static const char* const CAPTIONS[] = {"START RETIREMENT", "RETIRED PLAYERS",  "START RE-SIGNING",   "RE-SIGN PLAYERS",
                                       "START TRADES",     "PROPOSED TRADES",  "START FA SIGNING",   "FREE AGENT SIGNING",
                                       "START PGX DRAFT",  "PGX DRAFT",        "SIGN DRAFT PICKS",   "START NEW SEASON"};
static_assert(std::size(CAPTIONS) == 12);

static const char* caption = "";
static int openedkind = -1;
static int openscreen = -1;
static FaOfferNote notes[512];
static int notecount;

// PLACEHOLDER: no franchise hub screen: opening records the kind; of its first panes only PLAY WEEK
// is opened (the off-season hub, COACH SETUP, COACHING POSITIONS, COACH RATING and the load/save
// screen are not).
int FRA_openhub(int kind)
{
    openedkind = kind;
    const FranchiseRec* r = FRAN_get();
    if (!r || (r->phase >= 8 && r->phase <= 19))
        return 29;
    const bool over = r->flags & 1;
    bool playweek = false;
    switch (kind) {
    case 0: playweek = r->coachcount > 0 && FRAN_numcoaches() > 0; break;
    case 1: playweek = !over; break;
    case 3: case 5: playweek = true; break;
    default: break;
    }
    if (playweek)
        openplayweek();
    return 29;
}

int FRANHUB_openedkind() { return openedkind; }

void FRANHUB_reset()
{
    openedkind = -1;
    closeplayweek();
}

const char* FRANHUB_caption(int phase) { return phase >= 8 && phase <= 19 ? CAPTIONS[phase - 8] : ""; }

// PLACEHOLDER: no franchise hub screen: the caption is recorded, nothing is drawn.
void FRANHUB_setcaption(int phase) { caption = FRANHUB_caption(phase); }

const char* FRANHUB_currentcaption() { return caption; }

// PLACEHOLDER: no phase screens: opening one only records which phase's screen would be open.
void FRAN_openphasescreen(int phase) { openscreen = phase >= 8 && phase <= 19 ? phase : -1; }

void FRAN_phasecleanup(int phase)
{
    if (openscreen == phase)
        openscreen = -1;
}

void FRAN_refreshphasescreen(int) {}

int FRANHUB_openscreen() { return openscreen; }

// PLACEHOLDER: no free-agent screen: the results told to the coaches are recorded.
void FRA_offerresult(int t, uint16_t id, int result)
{
    if (notecount < int(std::size(notes)))
        notes[notecount++] = {uint8_t(t), id, uint8_t(result)};
}

bool FRA_screencurrent() { return openscreen == 15; }

int FRA_offernotes(const FaOfferNote** out, bool reset)
{
    if (out)
        *out = notes;
    int n = notecount;
    if (reset)
        notecount = 0;
    return n;
}
