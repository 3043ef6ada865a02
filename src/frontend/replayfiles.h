// The front end's saved replays: the replay files of the save folder with their one-line
// descriptions, and the pick that loads one for playback (entry mode 11, shown by the next visit).
#pragma once
#include <vector>

struct ReplayFileEntry {
    int file;          // index in the save folder's listing
    char name[64];     // the file's name as the load screen shows it
    char line[64];     // the saved play's description, empty when the file cannot be read
};
// The replay files of the current save unit in the listing's order.
std::vector<ReplayFileEntry> FE_replayfiles();
// Loads the listed file into the replay slot and lets the load screen's replay routine take it: true
// when the entry mode is then 11 (the front end's next visit plays it and comes back).
bool FE_pickreplay(int file);
