// The match's weather: the temperature, precipitation and wind drawn at the match start from the
// stadium, the season week and the front end's weather word (every draw on stream 0, in a fixed
// order), handed to the environment manager; and the weather card's texts.
#pragma once
#include <cstdint>

struct EnvConditions;

constexpr int WEATHERTEXT_SIZE = 24;
constexpr int WIND_UNITSPERMPH = 19;

struct WeatherTexts {
    char title[WEATHERTEXT_SIZE];        // the title card's line: "EXHIBITION GAME", "WEEK 6", ...
    char temperature[WEATHERTEXT_SIZE];  // "78 DEGREES"
    char wind[WEATHERTEXT_SIZE];         // "CALM", "NE 12 MPH"
    char conditions[WEATHERTEXT_SIZE];   // "HOT", "RAINY", "WINDY", ...
};
extern WeatherTexts weathertexts;

// Match start: sky colour, the weather, the precipitation object.
void GAME_loadweather();
// Fills the conditions from the set-up (temperature, precipitation, wind, second temperature), hands
// them to the environment manager and registers the live record with the match snapshots.
void GAME_setweather(EnvConditions* env);
void GAME_settemperature(EnvConditions* env);
void GAME_setprecipitation(EnvConditions* env);
void GAME_setwind(EnvConditions* env);
// The weather card's temperature, wind and conditions lines from the live conditions; queues the
// weather commentary.
void GAME_weathertext();
// The title line for the current entry mode and season week.
void GAME_titletext(char* out, int size);

// The weather in force for the match (the front end's word, fair under a roof).
uint16_t GAME_matchweather();
bool GAME_eveninggame();
