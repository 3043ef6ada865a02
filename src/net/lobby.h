// The online-lobby launch: a settings file chosen by a command-line word sets up one network match,
// and a text report of its result is written for the lobby when it ends.
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int LOBBY_KEYS = 24;
constexpr int LOBBY_LINE = 256;

struct LobbyState {
    uint8_t lobby;              // 1: launched by the lobby
    const char* filename;       // the settings file, null until a command-line word is found
    char* sessionid;            // texts from the arena, null until given
    char* playername;
    char* peeraddress;
    char* profilename;
    int8_t homecontrol;         // the local controller on each side, -1 none
    int8_t awaycontrol;
    uint8_t host;
    uint8_t report;             // "OUTPUT_STATS"
    // The end of a terminated game.
    uint8_t terminated;
    uint8_t homescore;
    uint8_t awayscore;
    uint8_t period;
    int8_t quitter;
    int32_t secondsleft;
    // Match words the file sets besides the settings record.
    int16_t labelmode;
    uint8_t anyplayer;
    uint8_t coachmode;
    int16_t periodlength;       // seconds
    bool given[LOBBY_KEYS];
};
extern LobbyState lobbystate;

// The settings file a command line names: "VKDNET2.SET" for "dozedizad2", else "VKDNET.SET" for
// "dozedizad", else null.
const char* lobbysettingsname(const char* commandline);
// One line of the settings file: key, value, anything after ignored.
void parselobbyline(const char* line);
void readlobbysettings();
// Reads lines from the open file (at most 255 characters a line).
void readlobbyfile(std::FILE* file);
void lobbysavesettings();
void lobbyapplysettings();
void lobbyrestoresettings();
void lobbyfree();
// The lobby defaults: the ordinary settings defaults with the lobby's changes.
void lobbydefaults(uint8_t* settings);
// The report's text into the file (the caller opens and closes it).
void lobbywritereport(std::FILE* file);
// Writes "mnetstat.res" when asked for (through a temporary file, so the lobby never reads half a
// report); false when it could not be written.
bool lobbyreportfile(const char* path);
void lobbyend();
// The place text ("city, area") of the match's stadium, built for the loading screen.
const char* lobbyplacetext();
