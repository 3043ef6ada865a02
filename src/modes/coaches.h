// Head coaches: every franchise team's job security and coach rating moved by its results week by
// week, warnings, firings and new computer coaches, the human coaches' records and the owner's
// weekly comment.
#pragma once

// Job security bands.
static constexpr int COACH_SAFE = 35;
static constexpr int COACH_WATCHED = 15;
static constexpr int COACH_WARNED = 5;

int COACH_startsecurity(int rank);
void COACH_hire(int c, int t);
void COACH_release(int t);
void COACH_fire(int t);
void COACH_warn(int t);
void COACH_newcpucoach(int t);
void COACH_replacefired(int week);
void COACH_weekly(int week);
void COACH_clearseason();
int FRAN_numcoaches();
// The owner's comment of coach entry c as it may be shown: a variant beyond its row's texts (a
// damaged record) is drawn again first. False for no such entry.
bool COACH_comment(int c, int* row, int* variant);
