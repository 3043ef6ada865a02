/*
 * Works out a match's weather once, then turns the live conditions into display text and a
 * commentary cue. GAME_loadweather runs GAME_setweather on a local record, which passes through
 * temperature, precipitation and wind before ENV_set takes it. The temperature step must come
 * first: it sets playweather and matchtemperature, which the later steps read. GAME_weathertext
 * reads envconditions instead, together with the word left in conditionsword, so it needs the
 * set-up to have run.
 */
#include "match/matchweather.h"

#include <cstdio>
#include <cstring>

#include "engine/environment.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "frontend/frontend.h"
#include "league/stadiums.h"
#include "match/matchsnap.h"
#include "match/snapshot.h"
#include "match/state.h"
#include "scene/commentary.h"
#include "scene/fieldscene.h"

WeatherTexts weathertexts;

static uint16_t playweather;        // Weather
static int32_t matchtemperature;     // degrees, as drawn
static char conditionsword[WEATHERTEXT_SIZE];

static constexpr uint32_t LIGHTWORD_TILTA = 0xF00;
static constexpr uint32_t LIGHTWORD_TILTB = 0x200;
static constexpr uint8_t PRECIPITATION_STEP = 10;
static constexpr int32_t PRECIPITATION_CHANCE = 70;    // percent, read off stream 0's state
static constexpr int32_t HAZE_CLEAR = 80;              // degrees from which there is no haze
static constexpr int32_t COMMENT_WEATHER = 42;
// The ground's friction scale under the match's weather.
static constexpr int32_t GROUND_DRY = 0x10000;
// Three quarters of GROUND_DRY; the snow value below is five eighths of it.
static constexpr int32_t GROUND_RAIN = 0xC000;
static constexpr int32_t GROUND_SNOW = 0xA000;

uint16_t GAME_matchweather() { return playweather; }
bool GAME_eveninggame() { return ENV_night != 0; }

static bool coveredstadium() { return (STAD_record(STAD_current()).flags & STADFLAG_COVERED) != 0; }

void GAME_settemperature(EnvConditions* env)
{
    playweather = ENV_weather;
    int32_t climate = STAD_byte(STAD_id);
    bool rain = playweather == WEATHER_RAINY, snow = playweather == WEATHER_SNOWY;
    int32_t t;
    if (EntryModeWord != ENTRYMODE_SEASON) {
        // The draw is 0 to 16, so this is the base plus or minus 8: 52 to 68 in rain before the
        // evening and climate terms.
        t = (rain ? 60 : snow ? 20 : 68) + int32_t(RAND_range(0, 17, RAND_HERE)) - 8;
        if (GAME_eveninggame())
            t -= 3 + int32_t(RAND_range(0, 4, RAND_HERE));
        t += 4 * climate;
    } else {
        int week = SEAS_week();
        // The later the week, the lower the base and the more the climate counts: at climate 0 it
        // is 68, 60 or 50, at climate 2 it is 74, 68 or 60.
        t = week < 8 ? 3 * climate + 68 : week < 12 ? (climate + 15) * 4 : (climate + 10) * 5;
        t += int32_t(RAND_range(0, 15, RAND_HERE)) - 7;
        if (GAME_eveninggame())
            t -= 3 + int32_t(RAND_range(0, 4, RAND_HERE));
        // The subtraction happens inside the test, so rain always costs 5 degrees and then stops
        // at 33: 36 becomes 31, then 33.
        if (rain && (t -= 5) < 33)
            t = 33;
        if (snow)
            t -= 20;
    }
    std::snprintf(conditionsword, sizeof conditionsword, "%s", rain ? "RAINY" : snow ? "SNOWY" : "WARM");
    if (snow && t > 32)
        t = 32;
    // A roof overrides the results only after the draws above, so they are made either way.
    // Changing playweather here also makes the later steps treat the match as fair: no
    // precipitation, no gust draw and dry friction.
    if (coveredstadium()) {
        t = 68;
        playweather = WEATHER_FAIR;
        std::snprintf(conditionsword, sizeof conditionsword, "WARM");
    }
    matchtemperature = t;
    env->temperature = int8_t(t);
}

void GAME_setprecipitation(EnvConditions* env)
{
    int32_t t = matchtemperature;
    env->precipflag = 0;
    env->precipkind = 0;
    std::memset(env->precipcolour, 0, sizeof env->precipcolour);
    bool wet = playweather == WEATHER_RAINY || playweather == WEATHER_SNOWY;
    // This reads the stream's state without drawing, so the test does not shift later draws.
    // Evening games get no falling rain or snow, though playweather still affects wetness and
    // friction.
    if (wet && !coveredstadium() && int32_t(RandStreams[0] % 100) < PRECIPITATION_CHANCE && !GAME_eveninggame()) {
        env->precipflag = 1;
        if (playweather == WEATHER_RAINY) {
            const uint8_t colour[4] = {112, 112, 128, 255};
            std::memcpy(env->precipcolour, colour, 4);
            env->precipkind = t < 61 ? 1 : 0;
        } else {
            std::memset(env->precipcolour, 255, 4);
            // Colder snow gets a higher kind: 26 and up is 0, 21 to 25 is 1, 16 to 20 is 2, below
            // that 3.
            env->precipkind = t >= 26 ? 0 : t >= 21 ? 1 : t >= 16 ? 2 : 3;
        }
    }
    // Fog falls linearly from 255 at 0 degrees to none at 80; 40 degrees gives 40 * 255 / 80 =
    // 127. Multiplying first keeps the integer division from dropping to 0.
    env->foglevel = uint8_t(t <= 0 ? 255 : t < HAZE_CLEAR ? (HAZE_CLEAR - t) * 255 / HAZE_CLEAR : 0);
    TRACE_add("weather", "kind=%d falling=%d precipkind=%d temperature=%d", int(playweather), int(env->precipflag),
              int(env->precipkind), int(t));
}

void GAME_setwind(EnvConditions* env)
{
    env->winddirection = ENV_winddirection;
    env->windspeed = ENV_windspeed;
    uint8_t gust = 0;
    // The subtraction wraps into the upper half of the byte: a draw of 100 is stored as 228, and
    // the wetness below wraps it back to 100.
    if (playweather == WEATHER_RAINY || playweather == WEATHER_SNOWY)
        gust = uint8_t(RAND_range(0, 128, RAND_HERE) - 128);
    env->precipitation = gust;
    env->wetness = gust > 128 ? uint8_t(gust + 128) : uint8_t(gust / 2);
}

void GAME_setweather(EnvConditions* env)
{
    // The steps below fill only some fields, and GAME_loadweather passes an uninitialised local.
    std::memset(env, 0, sizeof *env);
    GAME_settemperature(env);
    GAME_setprecipitation(env);
    GAME_setwind(env);
    int32_t second;
    // The second temperature is 0 to 8 degrees lower in the evening, otherwise within 6 either
    // way.
    if (GAME_eveninggame())
        second = matchtemperature - int32_t(RAND_range(0, 9, RAND_HERE));
    else
        second = matchtemperature + int32_t(RAND_range(0, 13, RAND_HERE)) - 6;
    env->targettemperature = int8_t(second);
    env->precipstep = PRECIPITATION_STEP;
    gamestate.groundfriction = playweather == WEATHER_RAINY ? GROUND_RAIN : playweather == WEATHER_SNOWY ? GROUND_SNOW : GROUND_DRY;
    env->tilt[0] = int32_t(LIGHTWORD_TILTA);
    env->tilt[1] = int32_t(LIGHTWORD_TILTB);
    env->tilt[2] = 0;
    ENV_set(env);
    // Registers the global record, not env, which may be a caller's local.
    SNAP_addregion(matchsnapdesc[0], &envconditions, sizeof envconditions, nullptr);
}

void GAME_loadweather()
{
    initskycolour();
    EnvConditions env;
    GAME_setweather(&env);
    initprecipitation();
}

// ---------------------------------------------------------------------------------------------
// Texts

static const char* const WINDWORDS[8] = {"N ", "NE ", "E ", "SE ", "S ", "SW ", "W ", "NW "};

void GAME_titletext(char* out, int size)
{
    // Weeks count from 0, so week 5 prints "WEEK 6"; 17 to 21 are the named games.
    auto seasontitle = [&](int week) {
        switch (week) {
        case 17: std::snprintf(out, size_t(size), "WILDCARD PLAYOFFS"); break;
        case 18: std::snprintf(out, size_t(size), "DIVISION PLAYOFFS"); break;
        case 19: std::snprintf(out, size_t(size), "CONF. PLAYOFFS"); break;
        case 20: std::snprintf(out, size_t(size), "CHAMPIONSHIP GAME"); break;
        case 21: std::snprintf(out, size_t(size), "ALL-STAR GAME"); break;
        default: std::snprintf(out, size_t(size), "WEEK %d", week + 1); break;
        }
    };
    switch (EntryModeWord) {
    case ENTRYMODE_SEASON:
    case ENTRYMODE_FANTASY:
        seasontitle(SEAS_week());
        break;
    case ENTRYMODE_TOURNAMENT:
        std::snprintf(out, size_t(size), "TOURNAMENT GAME");
        break;
    default:
        std::snprintf(out, size_t(size), "EXHIBITION GAME");
        break;
    }
}

void GAME_weathertext()
{
    int32_t t = envconditions.temperature;
    std::snprintf(weathertexts.temperature, WEATHERTEXT_SIZE, "%d %s", t, t == 1 || t == -1 ? "DEGREE" : "DEGREES");
    std::snprintf(weathertexts.conditions, WEATHERTEXT_SIZE, "%s", conditionsword);
    // Later assignments win: strong wind over rain or snow, those over the temperature bands. At
    // -1, as on a calm fair day at 77, no commentary is queued.
    int32_t detail = -1;
    if (playweather == WEATHER_FAIR || playweather == WEATHER_WINDY) {
        const char* word = t < 41 ? "COLD" : t < 68 ? "COOL" : t < 78 ? "WARM" : "HOT";
        std::snprintf(weathertexts.conditions, WEATHERTEXT_SIZE, "%s", word);
        if (t >= 78)
            detail = 0;
    }
    if (t >= 56 && t <= 76)
        detail = coveredstadium() ? 5 : 1;
    if (playweather == WEATHER_RAINY)
        detail = 2;
    else if (playweather == WEATHER_SNOWY)
        detail = 3;
    // Integer division drops the fraction, so a speed below 19 units reads as calm and 240 units
    // as 12 MPH.
    int32_t mph = envconditions.windspeed / WIND_UNITSPERMPH;
    if (mph == 0) {
        std::snprintf(weathertexts.wind, WEATHERTEXT_SIZE, "CALM");
    } else {
        // Each word covers 512 units centred on its direction: 256 is still "N ", 257 is "NE ",
        // and from 3841 the remainder wraps back to "N ".
        const char* direction = WINDWORDS[((envconditions.winddirection + 255) / 512) % 8];
        std::snprintf(weathertexts.wind, WEATHERTEXT_SIZE, "%s%d MPH", direction, mph);
    }
    if (mph > 19) {
        std::snprintf(weathertexts.conditions, WEATHERTEXT_SIZE, "WINDY");
        detail = 4;
    }
    if (detail >= 0)
        commentgameevent(COMMENT_WEATHER, detail, 0);
}
