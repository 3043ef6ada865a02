// Player development by experience: a franchise player's ratings move along his profile's career
// curve to his experience in the current season, scaled by his development code; experience and
// age in a season, projections of young players, initial codes and the season's performance code.
#pragma once
#include <cstdint>

struct PlayerEntry;
struct TeamRecord;

static constexpr int DEV_PROFILES = 20;
static constexpr int DEV_CURVEYEARS = 14;
static constexpr int DEV_RATINGS = 17;   // ratings 2..18

enum : int { DEVPHASE_DEVELOPING, DEVPHASE_PRIME, DEVPHASE_DECLINING };

// Years of growth (t0) and of prime (t1) of profile 0..19 (others read as profile 0).
int DEV_growthyears(int profile);
int DEV_primeyears(int profile);
// The phase of a player of the profile with e years of experience.
int DEV_phaseof(int profile, int e);
// The player's phase from his record (years pro byte and profile byte).
int DEV_phase(const PlayerEntry& player);
// The cumulative percent change V(k) of a profile's career curve; straight on past 14 years.
int DEV_curve(int profile, int k);
// The weight of rating 2 + i (i = 0..16) for a class, variant and phase; -1 for an absent variant.
int DEV_weight(int cls, int variant, int phase, int i);
// The player's weight variant: his group code's variant when it belongs to his position and his
// class has that variant, else 0.
int DEV_variant(const PlayerEntry& player);
// The realised fraction of a code, 16.16.
int64_t DEV_fraction(int code);

int FRAN_playerexperience(uint16_t id, const PlayerEntry& player);
int FRAN_playerage(uint16_t id, const PlayerEntry& player);
// The player's overall rating, 0..255 (his rating at his own position).
int DEV_overall(const PlayerEntry& player);

void DEV_applyprogression(PlayerEntry& player, int code);
void DEV_projectyears(PlayerEntry& player, int code, int n);
void DEV_projectrookies(int t, TeamRecord& team);
int DEV_initialcode(const PlayerEntry& player);
int DEV_initialfacode(const PlayerEntry& player);

// The league performance scale of the season's statistics and a player's performance code.
void DEV_performancescale();
void DEV_freescale();
int DEV_performancecode(int t, int s, uint16_t id, const PlayerEntry& player);
bool DEV_isregular(uint16_t id, int cls);
// Fills a team's records as they were in the previous season.
void FRAN_lastseasonroster(int t, const uint16_t* ids, PlayerEntry* records);
