// League news: each franchise team's list of news items (warnings, firings, retirements, contracts,
// releases, trades), stored as a type and a value and turned into wrapped text lines when counted
// or shown, and the index of line counts the news screens page through.
#pragma once
#include <cstdint>

static constexpr int NEWS_TEAMS = 31;
static constexpr int NEWS_ITEMS = 60;
static constexpr int NEWS_TYPES = 12;          // types 0..11
static constexpr int NEWS_MAXLINES = 3;
static constexpr uint8_t NEWS_EMPTY = 13;

enum : uint8_t {
    NEWS_WARNING, NEWS_FIRED, NEWS_RETIRED, NEWS_RESIGNED, NEWS_HOLDOUT, NEWS_RELEASED, NEWS_TRADEPLAYERS,
    NEWS_TRADEPICKS, NEWS_TRADEPLAYERFORPICK, NEWS_TRADEPICKFORPLAYER, NEWS_TRADESUMMARY, NEWS_SIGNED
};

struct NewsLines {
    int32_t count;
    char* text[NEWS_MAXLINES];
};
struct NewsItem {
    uint8_t type;          // 13 empty
    NewsLines* lines;      // null when not formatted
    uint32_t value;
    uint32_t extra;
};
struct NewsTeamList {
    NewsItem items[NEWS_ITEMS];
    uint8_t count;
};
struct NewsStore {
    NewsTeamList teams[NEWS_TEAMS];
    uint8_t warningtexts;  // 5
    uint8_t firingtexts;   // 3
    uint16_t total;
    uint16_t width;
};
struct NewsIndex {
    uint8_t lines[NEWS_TEAMS][NEWS_ITEMS];   // lines per team and type
    uint16_t teamlines[NEWS_TEAMS];
    uint16_t typelines[NEWS_ITEMS];
    uint16_t total;
};

// Trade items (types 6-9): the first item given (player id or pick index) in bits 0-12, the other
// team in bits 13-17, the item received in bits 18-30.
uint32_t NEWS_tradevalue(int given, int team, int received);
void NEWS_tradefields(uint32_t value, int* given, int* team, int* received);
// The trade summary (type 10): players and picks given and received (0..3 each), the other team.
uint32_t NEWS_summaryvalue(int playersgiven, int picksgiven, int team, int playersreceived, int picksreceived);

void NEWS_create(int width);
void NEWS_free();
NewsStore* NEWS_getstore();
void NEWS_add(int type, int t, uint32_t value, uint32_t extra);
// Formats the item of team t into its lines (none for an item that gives no text).
void NEWS_formatitem(int t, NewsItem* item);
void NEWS_freeitemtext(NewsItem* item);
void NEWS_clearitem(NewsItem* item);
void NEWS_clearall();
void NEWS_init();
void NEWS_freeindex();
NewsIndex* NEWS_getindex();
void NEWS_sortteam(int t);
void NEWS_sortall();
// The item of team t holding line n of the team's lines (types in order, items in list order),
// the line's number inside it in *line; null when n is beyond.
NewsItem* NEWS_finditem(const NewsIndex* index, int t, int n, int* line);
// The same over the league: types in order, within a type the teams in order; the team in *team.
NewsItem* NEWS_pick(const NewsIndex* index, int n, int* line, int* team = nullptr);
void NEWS_setwidth(int width);
// The team whose list holds the item, -1 for none.
int NEWS_itemteam(const NewsItem* item);
