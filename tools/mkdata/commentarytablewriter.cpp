/*
 * Builds the commentary's script and data table from the league: numbered lines with a speaker,
 * variant counts for phrase groups, team lookups and facts about players. MKCOMMENT_assignspeech
 * has to run first, since MKCOMMENT_build finds surnames by the speech ids it gives, and both
 * number the facts through factsof(). The build passes one Builder through referee(), calls(),
 * arcade(), crowd() and musiclines(); the first text given to an entry stays, so the order of
 * these calls matters. fillcounts() then completes the counts, and MKCOMMENT_table turns the
 * result, without its texts, into bytes.
 */
#include "commentarytablewriter.h"

#include "league/depthchart.h"
#include "league/players.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace {

using Texts = std::vector<const char*>;

// Zero to nineteen have words of their own, so words() reads this table directly below 20 and uses
// it for the units digit above.
constexpr const char* ONES[] = {"zero",    "one",     "two",       "three",    "four",     "five",    "six",
                                "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
                                "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit. Slots 0 and 1 stay empty because numbers under 20 are answered from
// ONES before this table is read.
constexpr const char* TENS[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// The caller must keep n within 0 to 99, as 100 would index TENS[10], past the end. 47 gives
// TENS[4], a hyphen and ONES[7], "forty-seven"; 40 has no units digit and stays "forty".
std::string words(int n) {
    if (n < 20) return ONES[n];
    return std::string(TENS[n / 10]) + (n % 10 ? std::string("-") + ONES[n % 10] : "");
}
// The array starts at "zeroth" so that n is its own index: ordinal(5) is small[5], "fifth". Its 21
// entries cover the drive's play counter in calls(), which stops at 20.
std::string ordinal(int n) {
    static const char* const small[] = {"zeroth", "first", "second", "third", "fourth", "fifth", "sixth", "seventh", "eighth",
                                        "ninth", "tenth", "eleventh", "twelfth", "thirteenth", "fourteenth", "fifteenth",
                                        "sixteenth", "seventeenth", "eighteenth", "nineteenth", "twentieth"};
    return n <= 20 ? small[n] : words(n) + "th";
}

// Turns the roster's names into normal case, which the texts are built with. A capital follows a
// space or a hyphen only: "NEW YORK" becomes "New York" and "SMITH-JONES" becomes "Smith-Jones",
// while "O'NEAL" becomes "O'neal".
std::string titlecase(const std::string& upper) {
    std::string out;
    bool first = true;
    for (char c : upper) {
        // The casts matter: toupper and tolower are undefined for a negative value, which a
        // character above 127 has where char is signed.
        out += first ? char(std::toupper(static_cast<unsigned char>(c))) : char(std::tolower(static_cast<unsigned char>(c)));
        first = c == ' ' || c == '-';
    }
    return out;
}

// Takes what follows the first dot, so "J.SMITH" gives "Smith"; a name without a dot is used
// whole. The result is also the key by which MKCOMMENT_assignspeech shares one speech id among
// namesakes.
std::string surnameof(const PlayerEntry& p) {
    // The name is a fixed-size field that may be filled to its last byte without a terminator, so
    // the length is bounded by the field's size.
    const std::string name(p.name, strnlen(p.name, sizeof p.name));
    const size_t dot = name.find('.');
    return titlecase(dot == std::string::npos ? name : name.substr(dot + 1));
}

// Collects the lines while the groups' counts go straight into the commentary it refers to. That
// commentary must outlive the builder, and the maps have to be copied into it at the end, as
// MKCOMMENT_build does.
struct Builder {
    MkCommentary& c;
    // Keyed by entry number, which gives both the first-come rule and the sorted order of the
    // finished list.
    std::map<int32_t, MkClipLine> clips;
    // Music lines have a number space of their own: 52 here is a clock warning, while 52 in clips
    // is the referee's "Number twenty-three".
    std::map<int32_t, MkClipLine> music;

    // A clip, unless an earlier line already gave it a text.
    void clip(int32_t entry, MkSpeaker who, const std::string& text) {
        // Entry 0 is refused because the archive keeps the commentary's table there. An empty text
        // is dropped without a word, so callers with a possibly missing name must supply a
        // fallback if the entry has to speak.
        if (entry < 1 || entry > MKCOMMENT_LASTCLIP || text.empty()) return;
        clips.emplace(entry, MkClipLine{entry, who, text});
    }
    // A group's n variants from base, each said differently: the phrasings in turn, then again with
    // an opener in front.
    void group(int32_t base, int32_t g, int32_t n, MkSpeaker who, const Texts& texts) {
        // The count is recorded even where clip() drops a line because its entry is already taken,
        // so runs of entries have to be laid out without overlapping.
        counts(g, n);
        static const char* const openers[] = {"", "Well, ", "And ", "Oh, ", "Now, ", "Yes, "};
        for (int32_t i = 0; i < n; ++i) {
            // With 5 texts and n = 10, as for group 17 at 1159, i = 0 to 4 give the plain phrases
            // and i = 5 gives k = 0, round = 1: entry 1164 says "Well, That one hurts." The texts
            // must not be empty, since their number is the divisor. If n is smaller than their
            // number, the last ones go unused.
            const size_t k = size_t(i) % texts.size(), round = size_t(i) / texts.size();
            clip(base + i, who, std::string(openers[round % 6]) + texts[k]);
        }
    }
    // Keeps the largest count seen, because one group may be voiced at several bases. Group
    // numbers out of range, such as the -1 passed for a clip without a group, are ignored. The
    // count is stored in a signed byte, so n must stay at or below 127.
    void counts(int32_t g, int32_t n) {
        if (g >= 0 && g < MKCOMMENT_GROUPS) c.counts[g] = int8_t(std::max<int32_t>(c.counts[g], n));
    }
    // Unlike clip(), this checks neither the range nor for an empty text; it shares only the rule
    // that the first line for an entry stays.
    void tune(int32_t entry, MkSpeaker who, const std::string& text) { music.emplace(entry, MkClipLine{entry, who, text}); }
};

// A fact of a notable player: its kind and what is said.
struct Fact {
    // Index into league.players, not a slot on a team's roster.
    size_t player;
    uint8_t kind;
    std::string text;
};

// Picks the players who get facts and first call on the speech ids: up to 11 per team, read from
// the depth chart. The order, by team and then by position as listed, is part of the result, since
// the numbering of ids and of facts follows it.
std::vector<size_t> notable(const MkRoster& league) {
    std::vector<size_t> out;
    std::set<size_t> seen;
    // Pairs of a position and how many players to take from the top of its depth chart: two wide
    // receivers, one of each other position.
    static constexpr int POSITIONS[][2] = {{POS_QB, 1}, {POS_HB, 1}, {POS_WR, 2}, {POS_TE, 1}, {POS_LE, 1}, {POS_LOLB, 1},
                                           {POS_LCB, 1}, {POS_FS, 1}, {POS_K, 1}, {POS_FB, 1}};
    // Only the teams in the league's own slots count here; teams after LEAGUE_SLOTS get ids later,
    // in MKCOMMENT_assignspeech, but no facts on their own account.
    const size_t teams = std::min<size_t>(league.teams.size(), LEAGUE_SLOTS);
    for (size_t t = 0; t < teams; ++t)
        for (const auto& pos : POSITIONS)
            for (int n = 0; n < pos[1]; ++n) {
                const uint8_t slot = DEPTH_player(league.charts[t], pos[0], n);
                // A slot at or beyond ROSTER_SLOTS names no roster place, so that depth position
                // is passed over instead of indexing ids out of range.
                if (slot >= ROSTER_SLOTS) continue;
                const uint16_t id = league.teams[t].ids[slot];
                // One player can be listed at two positions; the set lets him in once, so his
                // facts stay in a single run. The range test comes first, so a bad id is not
                // entered in the set.
                if (id < league.players.size() && seen.insert(id).second) out.push_back(id);
            }
    return out;
}

// A fact's place in the returned list is its number. MKCOMMENT_assignspeech stores that number
// with the player and MKCOMMENT_build derives the clip entry from it, so both must call this with
// the same teams, charts, names and ratings. One player's facts are pushed one after the other,
// which the grouping in MKCOMMENT_assignspeech relies on.
std::vector<Fact> factsof(const MkRoster& league) {
    std::vector<Fact> out;
    for (size_t i : notable(league)) {
        const PlayerEntry& p = league.players[i];
        const std::string who = surnameof(p);
        // Height is in inches and weight is stored less 145 pounds. Ratings of 74 and 75 give "six
        // foot two, 220 pounds" in the size text below.
        const int height = p.ratings[RATING_HEIGHT], weight = p.ratings[RATING_WEIGHT] + 145;
        const int years = p.ratings[RATING_YEARSPRO];
        const std::string size = words(height / 12) + " foot " + words(height % 12) + ", " + std::to_string(weight) + " pounds";
        // The rating counts seasons already played, so the present one is one more: 0 is a rookie
        // and 3 gives ordinal(4), "in his fourth season".
        const std::string experience = years == 0 ? "a rookie this year" : "in his " + ordinal(years + 1) + " season";
        const bool fast = p.ratings[RATING_TOPSPEED] > 200;
        // The choice goes by the player's own position code, not by the chart position he was
        // picked for. A player whose code has no case here gets no facts, even though notable()
        // lists him.
        switch (PLAYER_poscode(p)) {
        case POS_QB:
            out.push_back({i, 8, who + " has been money on third down all season long."});
            out.push_back({i, 9, who + " is " + experience + ", and he reads a defense well."});
            out.push_back({i, 1, who + " stands " + size + "."});
            break;
        case POS_HB:
        case POS_FB:
            out.push_back({i, 1, who + " carries " + std::to_string(weight) + " pounds, and he runs behind his pads."});
            out.push_back({i, 15, who + " is " + experience + (fast ? ", and few backs are faster." : ", a power runner.")});
            out.push_back({i, 3, "At " + size + ", " + who + " is hard to bring down."});
            out.push_back({i, 24, who + " has the speed to take any carry the distance."});
            break;
        case POS_WR:
        case POS_TE:
            out.push_back({i, 6, who + " has the surest hands on this team."});
            out.push_back({i, 7, who + " is " + experience + "; he catches everything thrown his way."});
            out.push_back({i, 2, who + " is " + size + ", a big target."});
            out.push_back({i, 4, fast ? who + " can simply outrun a secondary." : who + " runs a precise route."});
            break;
        case POS_LE:
        case POS_LOLB:
            out.push_back({i, 16, who + " is " + size + ", and he hits like a truck."});
            out.push_back({i, 18, who + " lives in the backfield; he led the team in sacks last year."});
            out.push_back({i, 22, who + " is " + experience + " and never takes a play off."});
            break;
        case POS_LCB:
        case POS_FS:
            out.push_back({i, 16, who + " is a sure tackler in the open field."});
            out.push_back({i, 22, who + " is " + experience + " in the secondary."});
            break;
        case POS_K:
            out.push_back({i, 25, who + " has a strong leg; he is " + experience + "."});
            out.push_back({i, 27, who + " has been reliable under pressure."});
            break;
        default: break;
        }
    }
    // Fact i becomes clip MKCOMMENT_FACTBASE + 1 + i, so this many facts end exactly at
    // MKCOMMENT_LASTCLIP. Cutting the list here, and not where the clips are made, keeps the
    // counts stored with the players in step with the facts that exist.
    if (out.size() > size_t(MKCOMMENT_LASTCLIP - MKCOMMENT_FACTBASE)) out.resize(size_t(MKCOMMENT_LASTCLIP - MKCOMMENT_FACTBASE));
    return out;
}

// Gives an empty string for a team the league doesn't have, which lets the callers loop over fixed
// entry ranges and decide for themselves what to say in the gaps.
std::string teamname(const MkRoster& league, int t) {
    if (t < 0 || size_t(t) >= league.teams.size()) return "";
    const TeamHeader& h = league.teams[size_t(t)].header;
    return titlecase(std::string(h.name, strnlen(h.name, sizeof h.name)));
}
std::string teamcity(const MkRoster& league, int t) {
    if (t < 0 || size_t(t) >= league.teams.size()) return "";
    const TeamHeader& h = league.teams[size_t(t)].header;
    return titlecase(std::string(h.location1, strnlen(h.location1, sizeof h.location1)));
}
// Cuts the city off the front of the full name: with the city "Springfield", "Springfield Bears"
// gives "Bears".
std::string teamnick(const MkRoster& league, int t) {
    const std::string full = teamname(league, t), city = teamcity(league, t);
    // The name must be longer than the city plus one character, the space that is dropped with it,
    // so the result can't be empty. A name that doesn't begin with the city is returned whole.
    if (!city.empty() && full.rfind(city, 0) == 0 && full.size() > city.size() + 1) return full.substr(city.size() + 1);
    return full;
}

// The referee's announcements. Texts that end in a comma leave the sentence open, so that a piece
// such as "by the offense." can finish it; keep that punctuation, as it belongs to the wording
// spoken.
void referee(Builder& b, const MkRoster& league) {
    const MkSpeaker R = MKSPEAK_REFEREE;
    b.clip(16, R, "The call is heads.");
    b.clip(17, R, "The call is tails.");
    b.clip(18, R, "It is heads. The visitors have won the toss.");
    b.clip(19, R, "It is tails. The visitors have won the toss.");
    b.group(26, 4, 3, R, {"defense", "on the defense", "defense, that is"});
    b.group(175, 3, 3, R, {"offense", "on the offense", "offense, that is"});
    // Fills 29 to 128, directly behind group 4, whose three variants end at 28. Number j is entry
    // 29 + j, so "Number twelve" is 41.
    for (int j = 0; j < 100; ++j) b.clip(29 + j, R, "Number " + words(j));
    b.group(213, 24, 4, R, {"Delay of game, offense. Five yards.", "Delay of game. Five yard penalty.",
                            "Delay of game on the offense.", "Delay of game, five yards, repeat the down."});
    b.clip(217, R, "Pass interference,");
    b.clip(220, R, "Face mask,");
    b.clip(226, R, "Holding,");
    b.group(232, 31, 4, R, {"Too many men on the field. Five yards.", "Illegal substitution. Five yards.",
                            "Twelve men on the field.", "Too many players on the field, five yards."});
    b.clip(231, R, "Illegal use of the hands,");
    b.clip(239, R, "Offside,");
    b.clip(248, R, "Unsportsmanlike conduct,");
    b.clip(253, R, "Roughing the passer,");
    b.clip(255, R, "False start. Five yards.");
    b.clip(260, R, "False start,");
    b.clip(261, R, "on the offense.");
    b.clip(268, R, "Clipping,");
    b.clip(269, R, "Intentional grounding,");
    b.clip(275, R, "Encroachment,");
    b.clip(279, R, "Personal foul,");
    b.clip(281, R, "Result of the play, first down.");
    b.clip(283, R, "They have one time out remaining.");
    b.clip(284, R, "They have two time outs remaining.");
    b.clip(285, R, "They have no time outs remaining.");
    b.clip(286, R, "That is their last time out.");
    b.clip(287, R, "by the defense.");
    b.clip(288, R, "by the offense.");
    b.clip(289, R, "charged to the defense.");
    b.clip(290, R, "charged to the offense.");
    b.clip(291, R, "Time out,");
    // Covers 299 to 426, one entry per team number up to 127, which is more than the league need
    // have. The fallback text keeps the entries of missing teams voiced, where an empty name would
    // be dropped by clip().
    for (int t = 0; t <= 127; ++t) {
        const std::string n = teamname(league, t);
        b.clip(299 + t, R, n.empty() ? "the visitors" : n);
    }
    b.clip(427, R, "the home team");
    b.clip(428, R, "the visitors");
}

// The two announcers' lines, P for the play and C for the colour remarks. Bases are fixed entry
// numbers and many runs touch: group 333 takes 2134 to 2136 and 2137 is a line of its own. Raising
// that group's n to 4 would claim 2137 first, and the later line would be lost without any
// message.
void calls(Builder& b, const MkRoster& league) {
    const MkSpeaker P = MKSPEAK_PLAY, C = MKSPEAK_COLOUR;
    // Greetings after a score.
    b.group(429, 385, 4, P, {"Touchdown!", "He is in for the score!", "Touchdown, and the crowd loves it!", "Six points!"});
    b.clip(433, P, "Touchdown! Oh, yeah!");
    b.clip(434, P, "He scores! Boom!");
    b.group(528, 379, 8, P, {"Touchdown!", "He's in!", "Into the end zone!", "Score!"});
    // Entries 536 to 567 follow the eight variants of group 379 at 528 to 535. A team without a
    // name falls back to the plain call, so the whole run is voiced.
    for (int t = 0; t <= 31; ++t) {
        const std::string n = teamnick(league, t);
        b.clip(536 + t, P, n.empty() ? "Touchdown!" : "Touchdown, " + n + "!");
    }
    // Play events.
    b.group(642, 47, 5, P, {"What a catch!", "He made a great grab there.", "A fine reception.", "He pulls it in!",
                            "Great hands on that one."});
    b.group(661, 54, 5, P, {"Stopped at the line.", "No room to run.", "Stuffed in the backfield.",
                            "He is met right at the line.", "Nowhere to go."});
    b.group(669, 56, 5, P, {"He takes it to the outside.", "Sweeping wide.", "Around the end.", "Out toward the sideline.",
                            "He bounces it outside."});
    b.group(680, 60, 4, P, {"He has to hold on to that ball.", "Ball security is everything here.",
                            "A fumble here would be a disaster.", "He nearly lost the handle."});
    b.group(684, 61, 5, P, {"Tipped at the line!", "Batted down!", "He got a hand on it.", "Deflected!", "Knocked away!"});
    b.group(677, 136, 3, C, {"He had to come back for that one.", "That ball was underthrown.", "A little short, but caught."});
    b.group(1067, 137, 3, C, {"Nice adjustment by the receiver.", "He worked back to the ball.", "Good body control there."});
    b.clip(699, P, "Incomplete.");
    b.group(720, 52, 2, P, {"The quarterback is down.", "He takes the sack."});
    b.group(722, 193, 5, P, {"Let's measure!", "Bring out the chains!", "Measurement time!", "Is it enough?", "Close one!"});
    b.group(727, 82, 5, P, {"They will bring out the chains.", "It's going to be a measurement.",
                            "The officials want a measurement.", "Here come the chains.", "Too close to call, they'll measure."});
    b.group(740, 45, 5, P, {"First down.", "That moves the chains.", "And that is a first down.", "Enough for the first.",
                            "They pick up the first down."});
    b.group(755, 134, 4, C, {"The kick is good.", "Right down the middle.", "It is no good, wide right.",
                             "No good, it hooks wide left."});
    // Rows of first entry, group and number of variants. The groups run from 99 to 113, while the
    // entries skip 791 and 792, so the bases can't be worked out from the group number.
    static constexpr int32_t BANNERS[][3] = {{759, 99, 2},  {761, 100, 2}, {763, 101, 4}, {767, 102, 2}, {769, 103, 2},
                                             {771, 104, 4}, {775, 105, 2}, {777, 106, 2}, {779, 107, 4}, {783, 108, 2},
                                             {785, 109, 3}, {788, 110, 3}, {793, 111, 2}, {795, 112, 2}, {797, 113, 3}};
    // The four phrases are shared by the 15 rows; a row with two variants uses just the first two
    // of them.
    for (const auto& r : BANNERS)
        b.group(r[0], r[1], r[2], C, {"A milestone for him today.", "That is a big number for him.",
                                      "He keeps climbing the record books.", "Quite a day he is having."});
    b.group(812, 64, 5, P, {"Look at him go!", "He breaks into the open!", "He's got room!", "Daylight!", "Off to the races!"});
    b.group(820, 128, 5, C, {"What a game that was.", "A hard-fought one.", "Both teams left it all out there.",
                             "That one will be remembered.", "A great afternoon of football."});
    b.group(1006, 131, 3, C, {"He has gone over one hundred yards today.", "A hundred-yard game for him.",
                              "Another hundred-yard performance."});
    b.group(1009, 130, 3, C, {"That gives him two hundred yards.", "Two hundred yards on the day!",
                              "He has passed two hundred yards."});
    // The number spoken is i + 2, so 1012 says "two" and 1015 says "five"; the run begins right
    // after group 130, which ends at 1011.
    for (int i = 0; i < 4; ++i) b.clip(1012 + i, C, "That's touchdown number " + words(i + 2) + " for him today.");
    b.group(1016, 133, 2, C, {"He's closing in on three hundred yards.", "Nearly three hundred yards through the air."});
    b.group(1018, 132, 2, C, {"That's three hundred yards passing.", "Over three hundred yards for him."});
    b.clip(1020, C, "Four hundred yards passing! A huge day.");
    b.clip(1021, C, "That's his fourth sack of the game.");
    b.clip(1022, C, "Five sacks today!");
    b.clip(1023, C, "His fourth interception of the day.");
    b.clip(1024, C, "Five interceptions!");
    for (int i = 0; i < 3; ++i) b.clip(1026 + i, C, "That is catch number " + words(i + 3) + " for him today.");
    // Third to fifth field goal at 1029 to 1031, directly behind the catches at 1026 to 1028,
    // which also count from three.
    for (int i = 0; i < 3; ++i) b.clip(1029 + i, C, "His " + ordinal(i + 3) + " field goal of the game.");
    b.group(1129, 135, 2, C, {"That could be a big moment.", "Points are points."});
    b.group(1131, 91, 8, C, {"A time-out to talk it over.", "They want to get the right play in.",
                             "Smart to stop the clock here.", "Let's see what they come up with."});
    b.group(1139, 93, 7, C, {"They need to regroup.", "The coach wants a word.", "A chance to catch their breath."});
    b.group(1146, 92, 7, C, {"Stopping the clock.", "Saving some seconds.", "Clock management matters now."});
    b.group(1153, 94, 2, C, {"A break in the action.", "We'll pause here."});
    b.group(1155, 12, 4, P, {"Flag on the play.", "There's a flag down.", "Yellow flag.", "A penalty."});
    b.group(1159, 17, 10, C, {"That one hurts.", "A costly mistake.", "They can't afford that.", "Undisciplined.",
                              "That kills the drive."});
    b.group(1169, 25, 4, P, {"Somebody jumped.", "Early movement!", "He moved early.", "Flag, somebody jumped."});
    b.group(1173, 5, 8, C, {"That costs them.", "A drive killer.", "Not what they wanted.", "Back they go."});
    b.group(1181, 9, 3, C, {"A dangerous hit.", "They will not tolerate that.", "That's fifteen yards."});
    b.group(1184, 11, 6, C, {"Replay the down.", "Still the same down.", "Back five, same down.", "The down is repeated."});
    // Sets a group's size without giving it phrases. Without this the group would look unnamed to
    // fillcounts(), which would hand it a size from the spread.
    b.counts(390, 6);
    b.group(1190, 65, 12, C, {"What a run.", "He found a crease.", "Great vision.", "Terrific blocking on that."});
    b.group(1202, 77, 4, C, {"A long return!", "He brought that one way back.", "What a return!", "Huge field position."});
    b.group(1206, 81, 6, P, {"Brought down quickly.", "No return there.", "Stopped in his tracks."});
    b.group(1212, 67, 2, P, {"Listen to this crowd!", "The crowd is on its feet!"});
    b.group(1214, 66, 2, P, {"The fans are loving this.", "What noise!"});
    b.group(1216, 72, 3, C, {"A booming kick.", "He got all of that.", "A long one."});
    b.group(1219, 76, 4, P, {"The crowd groans.", "The fans are unhappy.", "Boos from the stands."});
    b.group(1223, 75, 6, P, {"The crowd is roaring.", "Deafening in here.", "The place is shaking."});
    b.group(1229, 71, 3, C, {"This one's turning into a shootout.", "Points everywhere today.", "A high-scoring affair."});
    b.counts(84, 3);
    // Play results.
    b.group(1890, 246, 10, C, {"Great throw and catch downfield.", "A beautiful deep ball.", "That one went a long way.",
                               "He burned the coverage."});
    b.group(1900, 248, 10, C, {"A big gain.", "That goes for plenty.", "They're moving the ball now.", "Chunk yardage."});
    b.group(1910, 244, 4, C, {"A nice gain.", "Good yardage.", "Solid play.", "That works."});
    b.group(1914, 247, 6, C, {"He found some running room.", "Good blocking up front.", "He hit the hole hard."});
    b.group(1920, 245, 2, P, {"Quick pass, and a good gain.", "Underneath, and he picks up yardage."});
    b.group(1922, 224, 8, C, {"What a return.", "He found a seam.", "That sets them up nicely."});
    b.group(1930, 225, 5, C, {"A fine punt.", "That pins them deep.", "Great hang time."});
    b.group(1935, 223, 4, C, {"A good kick.", "Nothing special there.", "Fair enough."});
    b.group(1939, 392, 5, C, {"Blocked!", "It's blocked!", "Somebody got a hand on it!"});
    b.group(1944, 226, 5, C, {"He took that a long way.", "A big play through the air.", "Great route running."});
    b.group(1949, 227, 9, C, {"A short completion.", "Dink and dunk.", "Easy yards.", "Moving the chains bit by bit."});
    b.group(1958, 249, 2, C, {"Out toward the sideline.", "Caught near the boundary."});
    b.group(1960, 55, 3, C, {"Nice catch.", "He held on.", "Good concentration."});
    b.group(1963, 57, 2, C, {"Out of bounds.", "Pushed out."});
    b.group(1116, 53, 3, C, {"He never saw it coming.", "Blindsided.", "The protection broke down."});
    b.clip(1965, C, "The pocket collapsed on him.");
    b.group(1968, 250, 15, C, {"A good run.", "He kept his legs moving.", "Tough running.", "Yards after contact.",
                               "He would not go down."});
    b.group(1983, 228, 3, C, {"And he is shaken up.", "He is slow to get up.", "The trainers are coming out."});
    b.group(1986, 251, 6, C, {"A huge gain.", "That was a back-breaker.", "Gone!"});
    b.group(1992, 391, 5, C, {"Momentum is everything.", "They have all the momentum.", "A big swing."});
    b.group(1997, 252, 3, C, {"A long field goal.", "From that distance!", "What a leg."});
    b.group(2000, 254, 3, C, {"It bounced off the upright!", "Lucky bounce.", "Off the post and in."});
    b.group(2003, 255, 2, C, {"It hit the upright.", "Doinked off the post."});
    b.clip(2005, C, "It was just wide.");
    b.group(2006, 256, 3, C, {"He missed it.", "No good.", "That one is off target."});
    b.group(2009, 258, 3, C, {"The wind pushed it.", "Tough conditions for a kicker.", "The cold got that one."});
    b.clip(2012, C, "A costly miss.");
    b.group(2015, 257, 6, C, {"They're putting up points in a hurry.", "This offense is rolling."});
    b.group(2021, 259, 4, C, {"They need to score something.", "Still no points for them."});
    b.group(2025, 262, 7, C, {"Not enough.", "Short of the mark.", "They turn it over on downs."});
    b.group(2032, 261, 3, C, {"It's fourth and long.", "A desperate situation."});
    b.group(2035, 260, 3, C, {"A big down here.", "They need this one.", "This is a key play."});
    b.group(2038, 263, 3, C, {"A close game.", "Nothing between these two.", "Every yard counts."});
    b.clip(2041, C, "Backed up deep in their own territory.");
    b.group(2042, 264, 3, C, {"The clock is a factor now.", "They need to hurry.", "Time is running short."});
    b.group(2045, 386, 5, C, {"Let's look at the numbers.", "Some statistics.", "The numbers tell the story."});
    b.group(2050, 229, 6, C, {"Early in this one.", "Still feeling each other out.", "A good start.",
                              "The game is taking shape.", "This one is heating up.", "Both sides are battling."});
    b.group(2068, 230, 7, C, {"Overthrown.", "Nobody there.", "Miscommunication.", "He was well covered."});
    b.group(2075, 231, 4, C, {"A short return.", "Not much room.", "He was swarmed."});
    b.clip(2079, C, "This one is getting away.");
    b.group(2080, 232, 5, C, {"Wrapped up.", "Good form tackling.", "He was all over him."});
    b.group(2110, 265, 3, C, {"In scoring range.", "Knocking on the door.", "Field goal range at least."});
    b.group(2113, 266, 2, C, {"Moving the chains.", "Keeping the drive alive."});
    b.group(2115, 267, 2, C, {"Inside the twenty-five.", "Getting close."});
    b.clip(2117, C, "Good field position.");
    b.group(2118, 268, 6, P, {"He's down.", "Injury on the field.", "A player is down."});
    b.group(2124, 269, 3, C, {"Some celebration.", "He's enjoying that.", "Why not celebrate?"});
    b.group(2127, 270, 2, C, {"That one will be reviewed.", "That is a costly call."});
    b.clip(2128, C, "That is a fifteen yard penalty.");
    b.group(2131, 271, 3, C, {"That is an automatic first down.", "That extends the drive."});
    // Situation summaries.
    b.group(2134, 333, 3, C, {"They have to go for two.", "A two-point try is the call.", "Two would tie it."});
    b.clip(2137, C, "They need the kick to take the lead.");
    b.group(2138, 332, 4, C, {"The kick should be routine.", "An easy point.", "Chip shot."});
    b.group(2146, 339, 4, C, {"Do they go for it here?", "Decision time.", "A gamble?"});
    b.group(2155, 336, 2, C, {"A long field goal try.", "Right on the edge of his range."});
    b.group(2156, 338, 3, C, {"They should punt.", "Pin them back.", "The punt team's coming on."});
    b.group(2161, 331, 4, C, {"Here's the situation.", "Let's set the scene.", "Where we stand.", "The state of play."});
    b.group(2165, 335, 3, C, {"Fourth down.", "Fourth down and short.", "Big fourth down."});
    b.counts(337, 3);
    b.group(2172, 334, 2, C, {"The kick is everything.", "All on the kicker."});
    b.group(2174, 340, 5, C, {"A field goal ties it.", "Three points tie the game.", "Kick it and it's even."});
    b.group(2179, 341, 4, C, {"They have to go for it.", "No choice.", "Must go for it."});
    b.group(2186, 272, 9, C, {"This one is over.", "Just playing out the string.", "A lost cause now."});
    b.group(2195, 273, 3, C, {"Two-minute drill before the half.", "Trying to get points before halftime."});
    b.group(2198, 387, 3, C, {"Here comes the two-minute drill.", "This drive decides it."});
    b.group(2326, 309, 6, C, {"The offense needs to be careful.", "A crucial series.", "Time to make a play."});
    b.group(2344, 311, 6, C, {"Time to control the ball.", "Run the clock.", "Keep it on the ground."});
    b.group(2352, 313, 6, C, {"They have to go to the air.", "Throwing situation.", "Look for the pass."});
    b.group(2361, 315, 8, C, {"Field goal range.", "Points here would help.", "Get something out of this."});
    b.group(2381, 317, 6, C, {"A turnover would be huge.", "Protect the football."});
    b.group(2389, 319, 8, C, {"The defense has to hold.", "A stop is needed here.", "Defense, defense."});
    b.group(2399, 321, 3, C, {"Anything can happen.", "Still plenty of time.", "Not over yet."});
    b.group(2402, 323, 8, C, {"A big drive now.", "This is the moment.", "Here's their chance."});
    b.group(2423, 325, 8, C, {"Trying to run out the clock.", "Kneel down coming.", "The clock is their friend."});
    b.group(2440, 327, 2, C, {"Special teams time.", "Here comes the kicking team."});
    b.group(2442, 329, 3, C, {"And the kick is away.", "Off it goes.", "A good boot."});
    // Group 329 is voiced at two bases, 2442 and 2445. A group has a single count, so both runs
    // need the same number of variants; a third phrase added to only one of them would leave the
    // other short.
    b.group(2445, 329, 3, C, {"Here's the kick.", "They kick it away.", "A long kick."});
    b.group(2448, 253, 4, C, {"He lost his helmet!", "The helmet came right off!", "That was some hit."});
    b.group(2464, 380, 4, C, {"Great tackle.", "Textbook.", "Hit him hard."});
    // The match's pre-game lines.
    b.group(2471, 141, 4, P, {"Welcome to today's game.", "Hello and welcome.", "Good afternoon, everyone.",
                              "Welcome to the stadium."});
    b.group(2475, 142, 2, P, {"Welcome to this week's game.", "Another week, another big one."});
    // Group 142 serves three occasions at 2475, 2492 and 2494, two variants at each; change their
    // number in the three places together.
    b.group(2492, 142, 2, P, {"Welcome to the championship!", "It's championship day!"});
    b.group(2494, 142, 2, P, {"Welcome to the tournament.", "Tournament play begins."});
    b.clip(2496, P, "Good evening, and welcome.");
    b.clip(2498, P, "against");
    b.group(2499, 303, 3, P, {"They call time.", "Time out called.", "He signals for time."});
    b.group(2504, 304, 3, C, {"Out of bounds.", "He steps out.", "Clock stops."});
    for (int t = 0; t <= 31; ++t) {
        const std::string n = teamname(league, t);
        // The test is needed here because "the " in front of an empty name isn't empty and would
        // pass clip()'s own check.
        if (!n.empty()) b.clip(2508 + t, P, "the " + n);
    }
    // Team nicknames and cities.
    for (int t = 0; t < 31; ++t) {
        // Team t has its nickname at 2642 + t and its city at 2674 + t, for the 31 teams 0 to 30.
        // The slot after them, number 31, is filled below with a general phrase.
        b.clip(2642 + t, P, "the " + teamnick(league, t));
        b.clip(2674 + t, P, teamcity(league, t));
    }
    // 2642 + 31: index 31 is what MKCOMMENT_build writes into the nick table for a team outside
    // the 31, just as 2674 + 31 = 2705 belongs to the city table.
    b.clip(2673, P, "this club");
    b.clip(2705, P, "the visitors");
    for (int j = 0; j < 100; ++j) {
        b.clip(2734 + j, P, "number " + words(j));
        b.clip(2833 + j, P, "Number " + words(j) + ",");
    }
    b.group(2933, 89, 3, C, {"At the end of the first quarter,", "After one quarter,", "First quarter in the books,"});
    b.group(2936, 280, 5, C, {"At halftime,", "At the half,", "Halfway home,"});
    b.group(2941, 281, 3, C, {"After three quarters,", "At the end of three,", "Heading to the fourth,"});
    b.clip(2944, C, "And that's the final.");
    // The yard line is the offset: "from the twenty." is 2964. Fifty gets its own wording, as the
    // last of the run at 2994.
    for (int y = 1; y <= 50; ++y) b.clip(2944 + y, C, y == 50 ? "from midfield." : "from the " + words(y) + ".");
    b.clip(2999, P, "First down, and the drive goes on.");
    b.counts(143, 3);
    b.clip(3000, P, "First down!");
    // Lines that begin in lower case are the second half of a sentence. The plural verb here suits
    // a team in front, as in "the Bears" and "have a first down."
    b.clip(3005, P, "have a first down.");
    b.clip(3006, P, "move the chains.");
    b.group(3007, 283, 4, P, {"Fumble!", "He put it on the ground!", "The ball is loose!", "Fumble, and a scramble for it!"});
    // The singular verbs suit a player in front. New variants need the same form, a predicate
    // without a subject, or they won't read on from a surname.
    b.group(3018, 305, 4, P, {"is pushed out of bounds.", "breaks a tackle!", "is on the move.", "keeps going."});
    b.counts(144, 4);
    b.group(3028, 307, 3, P, {"He takes it to the house!", "Touchdown on the return!", "All the way!"});
    b.group(3037, 284, 2, P, {"makes the catch deep!", "hauls it in downfield!"});
    b.group(3039, 285, 2, P, {"with the catch.", "pulls it in."});
    b.clip(3041, P, "on a big gain!");
    b.group(3042, 286, 4, P, {"breaks into the clear!", "finds a hole!", "cuts back!", "bursts through!"});
    b.group(3046, 287, 4, P, {"brings it out.", "with the return.", "takes the kick.", "runs it back."});
    b.clip(3052, P, "A beautiful punt.");
    b.clip(3053, P, "Touchdown!");
    b.group(3055, 307, 3, P, {"Into the end zone!", "He scores!", "Six!"});
    // Plays 5 to 20 land on 3062 to 3077, so the fifth play is 3057 + 5. The upper end keeps n
    // within the written-out ordinals.
    for (int n = 5; n <= 20; ++n) b.clip(3057 + n, C, "That's the " + ordinal(n) + " play of this drive.");
    b.clip(3078, P, "Wrapped up at the line.");
    b.group(3082, 302, 4, C, {"The try is good.", "The extra point is good.", "No trouble there.", "Through the uprights."});
    b.group(3089, 287, 4, P, {"with a big catch!", "makes a grab!", "with the reception!", "catches it!"});
    b.group(3092, 147, 5, P, {"will return the kick.", "is back to receive.", "waits for the kick.", "deep to receive.",
                              "is the return man."});
    b.clip(3094, P, "Caught.");
    b.clip(3426, P, "The kicking team lines up.");
    b.clip(3427, P, "Here comes the kick.");
    b.clip(3428, P, "The kicker approaches the ball.");
    b.clip(3429, P, "Everyone set for the kickoff.");
    b.clip(3430, P, "The coverage team is ready.");
    b.counts(146, 8);
    b.clip(3097, P, "are kicking off.");
    b.clip(3099, P, "will kick it away.");
    b.clip(3105, P, "A challenge on the field.");
    b.clip(3106, P, "The call will be reviewed.");
    b.group(3107, 288, 2, P, {"Players are shoving after the whistle.", "Tempers are flaring."});
    b.counts(150, 5);
    b.clip(3109, P, "get the ball.");
    b.clip(3110, P, "take over.");
    b.clip(3111, P, "take possession.");
    b.clip(3112, P, "Change of possession.");
    b.clip(3113, P, "recovers the ball!");
    b.group(3114, 149, 3, P, {"Hold on, he's hurt.", "He stays down.", "An injury on the play."});
    b.group(3117, 289, 4, P, {"loses the ball!", "coughs it up!", "drops it!", "can't hang on!"});
    b.clip(3121, C, "That was from a long way out.");
    b.clip(3122, C, "And it went through.");
    // A kick at the posts as the ball reaches them (the ball's game event): good, no good by the spot
    // it was kicked from (close in, from the opponent's half, from his own), or off an upright.
    b.group(3123, 291, 4, P, {"It hits the upright!", "Off the post!", "Doink! Off the upright.", "It caroms off the post!"});
    b.group(3135, 294, 2, P, {"Penalty declined.", "They decline it."});
    b.counts(384, 2);
    b.clip(3137, P, "Offsetting penalties.");
    b.group(3141, 295, 4, P, {"What a hit!", "Boom!", "He got lit up!", "Crushing hit!"});
    b.clip(3145, P, "Fair catch.");
    b.clip(3146, P, "signals for the fair catch.");
    b.clip(3147, P, "calls for a fair catch.");
    b.group(3148, 298, 3, P, {"A long return!", "He's got blockers!", "Breaking out!"});
    b.group(3151, 297, 2, P, {"take the field.", "are back to receive."});
    b.group(3155, 299, 4, C, {"have the ball now.", "take over.", "get it back.", "are on offense."});
    b.clip(3159, C, "They keep the ball.");
    b.clip(3160, P, "The extra point is good.");
    // A scrimmage kick as the play is called: a kick at the posts by its kicker, or a punt by the team.
    b.group(3162, 290, 3, P, {"lines up the kick.", "sets up for the field goal.", "will try the kick."});
    b.clip(3165, P, "Here's the kick.");
    b.clip(3166, P, "The field goal unit is on.");
    b.group(3168, 296, 4, P, {"will punt it away.", "are punting.", "send on the punt team.", "will kick it away."});
    b.group(3182, 300, 4, C, {"The play clock is running down.", "They need to hurry.", "Clock's running.",
                              "Hurry up."});
    b.group(3214, 306, 2, P, {"The clock is running.", "Clock's winding."});
    b.group(3216, 153, 8, P, {"The offense breaks the huddle.", "Here they come to the line.", "Lining up.",
                              "Setting the formation.", "Over the ball.", "looks over the defense.", "calls signals.",
                              "is under center."});
    b.counts(152, 12);
    b.clip(3282, P, "A quick count.");
    b.clip(3285, P, "sets the offense.");
    b.clip(3286, P, "Shotgun formation.");
    b.clip(3289, P, "The fullback goes in motion.");
    b.clip(3290, P, "The fullback shifts.");
    b.clip(3295, P, "goes in motion.");
    b.clip(3297, P, "shifts across the formation.");
    b.clip(3298, P, "goes wide.");
    b.clip(3299, P, "comes back across.");
    b.clip(3283, P, "line up in the shotgun.");
    b.clip(3284, P, "go to the shotgun.");
    b.clip(3287, P, "The running back goes in motion.");
    b.clip(3288, P, "The tailback shifts.");
    b.clip(3291, P, "The receiver goes in motion.");
    b.clip(3292, P, "A receiver shifts across.");
    b.clip(3293, P, "The tight end goes in motion.");
    b.clip(3294, P, "The tight end shifts.");
    // The formations read before the snap: the offence's by its play's formation kind, the defence's
    // by its coverage kind.
    b.group(3262, 275, 3, P, {"The I formation.", "They line up in the I.", "Fullback in front of the tailback."});
    b.clip(3238, P, "One back in the backfield.");
    b.clip(3239, P, "with one back behind him.");
    b.clip(3246, P, "go to a one-back set.");
    b.clip(3247, P, "line up with one back.");
    b.clip(3248, P, "A single-back set.");
    b.clip(3249, P, "One back, three wide.");
    b.counts(166, 6);
    b.group(3224, 168, 6, P, {"Two tight ends.", "with two tight ends in.", "bring in two tight ends.",
                              "go with two tight ends.", "A two tight end set.", "Double tight ends."});
    b.group(3231, 169, 6, P, {"Three tight ends.", "with three tight ends in.", "bring in three tight ends.",
                              "go heavy, three tight ends.", "A heavy set.", "The jumbo package."});
    b.clip(3230, P, "Empty backfield.");
    b.clip(3237, P, "An unbalanced line.");
    b.group(3304, 171, 6, P, {"drop into a zone.", "are in zone coverage.", "sit back in a zone.", "play it soft.",
                              "Zone coverage.", "They're playing zone."});
    b.group(3310, 170, 5, P, {"show blitz.", "are crowding the line.", "play man to man.", "press the receivers.",
                              "Man coverage."});
    b.clip(3315, P, "bring the pressure.");
    b.clip(3316, P, "are sending pressure.");
    b.clip(3317, P, "A pressure look.");
    b.counts(172, 3);
    b.group(3318, 173, 4, P, {"are in a prevent look.", "are playing deep.", "Prevent defense.", "Everyone back deep."});
    // Group -1 stands for no group: counts() ignores it, and only the single clip is added.
    b.group(3330, -1, 1, P, {"He hands it off."});
    b.group(3331, 151, 3, P, {"Handoff.", "A give to the back.", "He gives it up."});
    b.group(3335, 154, 4, P, {"drops back.", "looks downfield.", "surveys the field.", "steps up."});
    b.group(3377, 162, 2, P, {"Long over the middle.", "Deep down the middle!"});
    b.group(3383, 157, 3, P, {"Short to the left.", "Quick throw left.", "Left flat."});
    b.group(3386, 159, 2, P, {"Short to the right.", "Right flat."});
    // Group 159 also has its two variants at 3386 for the throws to the right, so the sizes of the
    // two runs have to stay equal.
    b.group(3388, 159, 2, P, {"Over the middle.", "Across the middle."});
    b.group(3391, 161, 2, P, {"Long to the left!", "Deep left!"});
    b.group(3393, 160, 3, P, {"Into the end zone!", "Going for the end zone!", "Deep into the end zone!"});
    b.counts(155, 7);
    b.clip(3396, P, "The ball is snapped.");
    b.clip(3397, P, "Snap.");
    b.clip(3398, P, "Here's the snap.");
    b.clip(3399, P, "He takes the snap.");
    b.clip(3400, P, "takes the snap.");
    b.clip(3401, P, "They go.");
    b.clip(3402, P, "A run up the middle.");
    b.clip(3404, P, "A quick pass.");
    b.clip(3405, P, "Short pass.");
    b.clip(3406, P, "Play action.");
    b.clip(3414, P, "Incomplete, out of bounds.");
    b.clip(3415, P, "Incomplete.");
    b.clip(3436, P, "The defense is in man coverage.");
    b.clip(3437, P, "The defense is in zone.");
    b.clip(3439, P, "They're blitzing!");
    b.clip(3440, P, "The field goal is good!");
    b.group(3441, 204, 2, P, {"The field goal is no good.", "He misses the field goal."});
    b.group(3443, 205, 2, P, {"The long field goal try is no good.", "It falls short. No good."});
    b.clip(3445, P, "No good! He misses from close in.");
    b.group(3453, 279, 2, P, {"They're waiting.", "Taking their time."});
    b.group(3455, 278, 4, P, {"makes the tackle.", "brings him down.", "with the stop.", "wraps him up."});
    b.group(3459, 156, 5, P, {"The defense is set.", "The front seven dig in.", "They're showing blitz.",
                              "A stacked line.", "The linebackers creep up."});
    b.counts(164, 6);
    static const char* const RIGHT[] = {"He cuts right.", "Breaking to the right.", "Right side.", "Sweep right.",
                                        "Toward the right sideline."};
    // Right and left lie back to back, 3466 to 3470 and 3471 to 3476. The loop bounds are written
    // out by hand and must match the arrays' lengths.
    for (int i = 0; i < 5; ++i) b.clip(3466 + i, P, RIGHT[i]);
    static const char* const LEFT[] = {"He cuts left.", "Breaking to the left.", "Left side.", "Sweep left.",
                                       "Toward the left sideline.", "Bouncing left."};
    for (int i = 0; i < 6; ++i) b.clip(3471 + i, P, LEFT[i]);
    b.clip(3477, P, "He goes right.");
    b.clip(3478, P, "Straight ahead.");
    b.clip(3495, P, "A spin move!");
    b.clip(3499, P, "Stiff arm!");
    b.clip(3523, C, "A few yards.");
    b.clip(3524, C, "That's enough for the first down.");
    b.clip(3525, C, "was in on that tackle.");
    b.group(3533, 165, 10, C, {"He's tackled", "Brought down", "Stopped", "Dragged down", "Stuffed", "He goes down",
                               "Tackled", "made the stop.", "brought him down.", "with the tackle."});
    b.clip(3551, C, "at midfield.");
    // Numbers: continuing and final intonation.
    for (int n = 0; n < 100; ++n) {
        // Even entries have the comma of a number in mid-sentence, odd ones the full stop of a
        // number at its end: 37 is 3630 and 3631. The run ends at 3755, and "one hundred" follows
        // at 3756.
        b.clip(3556 + 2 * n, C, words(n) + ",");
        b.clip(3557 + 2 * n, C, words(n) + ".");
    }
    b.clip(3756, C, "one hundred,");
    b.clip(3757, C, "one hundred.");
    // Without punctuation, so that more can follow: the forms with "and" lead into a number below
    // a hundred from the run above.
    b.clip(3758, C, "one hundred");
    b.clip(3759, C, "one hundred and");
    b.clip(3760, C, "two hundred");
    b.clip(3761, C, "two hundred and");
    // The same wording scheme as the "from the" run at 2944 + y, here with "at": the twenty is
    // 3783 and midfield 3813.
    for (int y = 1; y <= 50; ++y) b.clip(3763 + y, C, y == 50 ? "at midfield." : "at the " + words(y) + ".");
    b.group(3816, 208, 3, P, {"Time out!", "Time!", "Clock stopped!"});
    // Downs.
    b.clip(945, P, "First and goal.");
    // The entries go by down, with first down at 945 to 949 and second down from 951. First down
    // has no run of distances, only goal, five, ten, fifteen and twenty.
    b.clip(946, P, "First and ten.");
    b.clip(947, P, "First and five.");
    b.clip(948, P, "First and fifteen.");
    b.clip(949, P, "First and twenty.");
    for (int g = 1; g <= 10; ++g) {
        // One to ten yards to go sit at a fixed offset for each down: seven yards are 957 on
        // second down, 976 on third and 993 on fourth.
        b.clip(950 + g, P, "Second and " + words(g) + ".");
        b.clip(969 + g, P, "Third and " + words(g) + ".");
        b.clip(986 + g, P, "Fourth and " + words(g) + ".");
    }
    // Fifteen and twenty come after the one-to-ten run for second down, but just before it and in
    // reverse order for third and fourth: 968 and 985 are twenty, 969 and 986 fifteen. Offsets
    // can't be carried over from one down to another.
    b.clip(961, P, "Second and fifteen.");
    b.clip(962, P, "Second and twenty.");
    b.clip(963, P, "Second and very long.");
    // Groups 0, 1 and 2 are the inches of second, third and fourth down; fourth down has three
    // variants, the others two.
    b.group(964, 0, 2, P, {"Second and inches.", "Second and a foot."});
    b.clip(967, P, "Second and goal.");
    b.clip(968, P, "Third and twenty.");
    b.clip(969, P, "Third and fifteen.");
    b.clip(980, P, "Third and a mile.");
    b.group(981, 1, 2, P, {"Third and inches.", "Third and a foot."});
    b.clip(984, P, "Third and goal.");
    b.clip(985, P, "Fourth and twenty.");
    b.clip(986, P, "Fourth and fifteen.");
    b.clip(997, P, "Fourth and very long.");
    b.group(998, 2, 3, P, {"Fourth and inches.", "Fourth and a foot.", "Fourth and a nose."});
    b.clip(1001, P, "Fourth and goal.");
    b.clip(1002, P, "First down.");
    b.clip(1003, P, "Second down.");
    b.clip(1004, P, "Third down.");
    b.clip(1005, P, "Fourth down.");
    // Once-per-game remarks.
    static const char* const REMARKS[] = {
        "This offense is piling up the yards.", "Four hundred yards of offense already.", "They can throw it.",
        "They are running the ball at will.", "Turnovers are hurting them.", "Four turnovers. You can't win like that.",
        "They're converting on third down.", "Plenty of third downs for them today.", "They went for it and made it.",
        "Too many penalties.", "Sixty yards in penalties.", "Lots of first downs.", "Twenty first downs!",
        "They've been in the red zone a lot.", "Scoring touchdowns in the red zone.", "Settling for field goals.",
        "The defense is giving up yards.", "The defense is forcing turnovers.", "The defense is getting flagged.",
        "They can't stop the run.", "They can't stop the pass.", "The defense keeps giving up first downs.",
        "A successful two-point try.", "They've held in the red zone.", "Yet to score inside the twenty.",
        "Lots of total yards.", "A big day through the air.", "Two hundred yards rushing.",
        "The defense can't get off the field.", "They keep scoring touchdowns against this defense.",
        "Going for it on fourth down again.", "The rushing attack is working.", "Winning time of possession.",
        "The other side has had the ball a long time.", "Hardly any running game.", "The defense is stiffening.",
        "Two touchdown passes today.", "Two hundred yards passing.", "Three hundred yards passing.",
        "He's over a hundred yards rushing.", "A hundred and fifty yards rushing!", "Two rushing touchdowns.",
        "Six catches already.", "A hundred yards receiving.", "Two touchdown catches.", "Two interceptions thrown.",
        "Sacked three times.", "Two sacks for him.", "Eight tackles already.", "Two interceptions for him!",
        "Three passes defended.", "Two fumbles.", "Three field goals.", "A forty-five yard field goal!",
        "Lots of punts.", "A booming punt today.", "A hundred yards on returns.", "A forty yard run today.",
        "A forty-five yard catch.", "Twenty completions.", "They are winning the turnover battle.",
        "The extra point was the difference.", "The try is good, and they lead.", "The try, and they trail.",
        "The defenses are dominating.",
    };
    int32_t r = 0;
    // Texts are placed by their order in the array, so inserting one moves the entries of those
    // behind it. The range has 69 entries and the array 65 texts, so the loop ends with the texts,
    // at 2268; the second test is what keeps it from reading past the array.
    for (int32_t clip = 2204; clip <= 2272 && r < int32_t(std::size(REMARKS)); ++clip) b.clip(clip, C, REMARKS[r++]);
    b.clip(2293, C, "The extra point gives them some breathing room.");
    b.clip(2294, C, "The kick will extend the lead.");
    b.clip(2295, C, "They need this point.");
    // The group works out as 365.
    b.group(2313, 224 + 141, 3, C, {"Still no score in this one.", "A defensive struggle.", "Scoreless so far."});
}

// A second set of calls, short shouts in the play announcer's voice at entries from 5601 on. Most
// groups here are separate from those in calls(), but a few are shared, and the larger count is
// then the one kept.
void arcade(Builder& b) {
    const MkSpeaker A = MKSPEAK_PLAY;
    b.group(5601, 330, 9, A, {"Here we go!", "Oh boy!", "Get ready!", "Look at this!", "Heads up!", "Big moment!",
                              "Watch this!", "Here it comes!", "This is it!"});
    b.group(5610, 308, 6, A, {"Pressure!", "Big play coming!", "Crunch time!"});
    b.group(5616, 310, 4, A, {"Run the clock!", "Milk it!"});
    b.group(5620, 312, 2, A, {"Air it out!", "Throw it!"});
    b.group(5622, 314, 3, A, {"Points time!", "Score something!"});
    b.group(5625, 316, 2, A, {"Hang on to it!", "Protect it!"});
    b.group(5627, 318, 4, A, {"Defense!", "Hold them!"});
    b.group(5631, 320, 2, A, {"Anything goes!", "Wide open game!"});
    b.group(5633, 322, 2, A, {"Big drive!", "Let's go!"});
    b.group(5635, 324, 2, A, {"Tick tock!", "Run it out!"});
    b.group(5637, 326, 3, A, {"Special teams!", "Kick it!", "Boot it!"});
    b.group(5640, 328, 3, A, {"Kick time!", "Here's the kick!", "Boom!"});
    b.clip(5643, A, "First down!");
    b.clip(5646, A, "First and goal!");
    b.clip(5648, A, "First and five!");
    b.clip(5649, A, "First and ten!");
    b.clip(5650, A, "First and fifteen!");
    b.clip(5651, A, "First and twenty!");
    const char* const downs[] = {"Second", "Third", "Fourth"};
    for (int d = 0; d < 3; ++d) {
        // The downs start 14 entries apart: second at 5652, third at 5666 and fourth at 5680.
        const int32_t base = 5652 + 14 * d;
        const std::string dn = downs[d];
        b.clip(base, A, dn + " and goal!");
        // The temporary strings live until the end of the whole statement, and clip() has copied
        // the text by then, so the pointers stay good. Storing this list in a variable first would
        // leave them dangling. The groups are 182, 184 and 186 here and the odd numbers 183, 185
        // and 187 below.
        b.group(base + 1, 182 + 2 * d, 2, A, {(dn + " and inches!").c_str(), (dn + " and a hair!").c_str()});
        // One yard is base + 3, behind the two inches variants; third and four is 5666 + 2 + 4 =
        // 5672.
        for (int g = 1; g <= 10; ++g) b.clip(base + 2 + g, A, dn + " and " + words(g) + "!");
        b.group(base + 13, 183 + 2 * d, 2, A, {(dn + " and long!").c_str(), (dn + " and a mile!").c_str()});
    }
    b.group(5709, 188, 4, A, {"Smacked!", "Down he goes!", "Stuffed!", "Nailed!"});
    b.group(5753, 189, 4, A, {"Blitz!", "Here they come!", "Eight in the box!", "Stacked up!"});
    b.group(5757, 190, 5, A, {"Boom!", "Yeah!", "Big return!", "Look out!", "Whoa!"});
    b.group(5762, 191, 3, A, {"Handoff!", "Give!", "Running!"});
    b.group(5765, 383, 2, A, {"Keeper!", "He keeps it!"});
    b.group(5767, 192, 5, A, {"Check the stats!", "Big numbers!", "What a day!"});
    b.group(5797, 200, 5, A, {"Hike!", "Snap!", "Go!", "Here we go!", "Action!"});
    b.group(5837, 197, 3, A, {"Left!", "To the left!", "Left side!"});
    b.group(5840, 198, 3, A, {"Right!", "To the right!", "Right side!"});
    b.group(5843, 199, 3, A, {"Middle!", "Over the middle!", "Up the gut!"});
    b.group(5858, 196, 3, A, {"End zone!", "Bomb!", "Deep!"});
    b.group(5898, 382, 3, A, {"Long bomb!", "What a throw!", "Launch!"});
    b.group(5925, 381, 5, A, {"Nice!", "Good gain!", "Big yards!", "Moving!", "Yes!"});
    b.clip(5934, A, "Comeback time!");
    b.clip(5940, A, "Huge play!");
    b.clip(5944, A, "Touchdown baby!");
    b.clip(5947, A, "Third down touchdown!");
    b.group(5974, 209, 3, A, {"Helmet's off!", "Lost his lid!", "Wow!"});
    b.group(5992, 237, 3, A, {"Drop back!", "Looking!", "Pocket!"});
    b.group(6005, 239, 4, A, {"Cuts right!", "Right!", "Juke!", "Zoom!"});
    b.group(6009, 238, 4, A, {"Cuts left!", "Left!", "Slash!", "Zip!"});
    b.group(6015, 240, 3, A, {"Straight ahead!", "Up the middle!", "Bulldozer!"});
    b.group(6033, 241, 4, A, {"Spin!", "Spin move!", "Twirl!", "Whirl!"});
    b.group(6038, 243, 3, A, {"Stiff arm!", "Talk to the hand!", "Shove!"});
    b.group(6066, 235, 3, A, {"Turnover!", "Ball's loose!", "Takeaway!"});
    b.clip(6074, A, "Man to man!");
    b.clip(6075, A, "Zone!");
    b.clip(6088, A, "Ouch!");
    b.clip(6091, A, "Good!");
    b.clip(6092, A, "It's good!");
    b.clip(6093, A, "Blitz!");
    b.clip(6094, A, "Away!");
    // Groups 204 and 205 are also voiced in calls(), at 3441 and 3443. Both places have two
    // variants, and a change to one needs the same change in the other.
    b.group(6095, 204, 2, A, {"Short!", "No good!"});
    b.group(6097, 205, 2, A, {"Way short!", "Not enough leg!"});
    b.group(6100, 201, 3, A, {"Off the post!", "Doink!", "Upright!"});
    b.group(6103, 202, 3, A, {"No good!", "Missed it!", "Wide!"});
    b.group(6111, 203, 3, A, {"No good!", "Off target!", "Missed!"});
    b.group(6115, 388, 2, A, {"Declined!", "Nope!"});
    b.counts(389, 2);
    b.group(6124, 194, 3, A, {"Fumble!", "Loose ball!", "Dropped it!"});
    b.group(6130, 195, 3, A, {"Out of bounds!", "Sideline!", "Out!"});
    b.clip(6143, A, "End of the first!");
    b.group(6146, 206, 2, A, {"Halftime!", "Half!"});
    b.clip(6148, A, "That's the half!");
    b.clip(6149, A, "End of three!");
    b.group(6150, 207, 2, A, {"Final quarter!", "Last quarter!"});
    b.group(6153, 234, 3, A, {"Game over!", "It's over!", "Final!"});
    b.group(6162, 163, 3, A, {"What a game!", "Unbelievable!", "Wow!"});
    b.group(6167, 233, 3, A, {"First down!", "Chains move!", "Keep going!"});
    // The same shout for the 61 entries 6173 to 6233, which stops short of the crowd's lowest
    // entry, 6235.
    for (int t = 0; t <= 60; ++t) b.clip(6173 + t, A, "Winners!");
}

// Fills whole ranges of entries with short shouts. No group is named, so the counts are left as
// they are.
void crowd(Builder& b) {
    const MkSpeaker X = MKSPEAK_CROWD;
    // Pairs of first entry and length, not first and last: the first row covers 6340 to 6378. The
    // ranges don't overlap, and their order decides which shout lands where.
    static constexpr int32_t RANGES[][2] = {{6340, 39}, {6273, 49}, {6827, 64}, {6606, 46}, {6235, 37}, {6587, 18},
                                            {6675, 117}, {6425, 51}, {6477, 109}, {6397, 27}, {6653, 8},
                                            {6935, 32}, {6968, 28}, {6997, 19}};
    static const char* const SHOUTS[] = {"Yeah!", "Let's go!", "Woo!", "Come on!", "Yes!", "All right!", "Whoa!",
                                         "Get up!", "Boom!", "Touchdown!", "Oh yeah!", "Go go go!", "Hey!", "Nice!"};
    // Runs on through the ranges instead of restarting, so they don't begin with the same shout.
    // After the 39 entries of the first range k is 39, and 39 % 14 = 11 puts "Go go go!" on 6273.
    int32_t k = 0;
    for (const auto& r : RANGES)
        for (int32_t i = 0; i < r[1]; ++i) b.clip(r[0] + i, X, SHOUTS[size_t(k++) % std::size(SHOUTS)]);
}

// The referee's clock and period announcements and the stadium's introductions. They go through
// tune() into the music list, so their numbers may repeat clip numbers without a clash.
void musiclines(Builder& b, const MkRoster& league) {
    const MkSpeaker R = MKSPEAK_REFEREE, P = MKSPEAK_PLAY;
    static const char* const CLOCK1[] = {"Two minutes remaining in the half.", "The two-minute warning.",
                                         "Two minutes to go before the break.", "Clock's ticking down in the half.",
                                         "Under two minutes now.", "The half is winding down."};
    static const char* const CLOCK2[] = {"Two minutes remaining in the game.", "The two-minute warning, fourth quarter.",
                                         "Two minutes left to play.", "Crunch time, two minutes left.",
                                         "Under two minutes in the game."};
    // The end of the game takes 52 to 56 and the end of the half 280 to 285. The bounds 5 and 6
    // are the arrays' lengths and must follow them.
    for (int i = 0; i < 5; ++i) b.tune(52 + i, R, CLOCK2[i]);
    for (int i = 0; i < 6; ++i) b.tune(280 + i, R, CLOCK1[i]);
    b.tune(302, R, "Flag. Holding, offense.");
    b.tune(303, R, "Flag. Offside, defense.");
    b.tune(304, R, "We have a foul on the offense.");
    b.tune(305, R, "We have a foul on the defense.");
    for (int t = 0; t < 31; ++t) {
        const std::string n = teamname(league, t);
        // Two entries per team, home on the even number and visiting on the odd one: team 5 has
        // 342 and 343. The step of two matches the 2 * base that MKCOMMENT_build puts in the
        // announcer table.
        b.tune(332 + 2 * t, P, "Your home team, the " + n + "!");
        b.tune(333 + 2 * t, P, "the visiting " + n + ".");
    }
    b.tune(473, P, "Ladies and gentlemen, welcome to today's game.");
    b.tune(474, P, "Good afternoon, ladies and gentlemen.");
    b.tune(475, P, "Good evening, ladies and gentlemen.");
    b.tune(476, P, "Ladies and gentlemen, welcome to tonight's game.");
    b.tune(477, P, "And today they play");
    static const char* const ENDS[] = {"That's the end of the first quarter.", "End of the first quarter.",
                                       "That is the end of the half.", "End of the second quarter.",
                                       "That's the end of the third quarter.", "End of three quarters.",
                                       "That is the end of regulation.", "End of the fourth quarter.",
                                       "The period is over."};
    for (int i = 0; i < 9; ++i) b.tune(483 + i, R, ENDS[i]);
    // The nine period endings above, 483 to 491, form group 210. tune() doesn't touch the counts,
    // so the size is given by hand.
    b.counts(210, 9);
    static const char* const FINAL[] = {"That is the final gun.", "The game is over.", "And that is the ball game.",
                                        "That is the end of the game.", "Final whistle.", "The game has ended."};
    for (int i = 0; i < 6; ++i) b.tune(492 + i, R, FINAL[i]);
    b.tune(498, R, "Time out.");
    b.tune(499, R, "Time out on the field.");
    b.tune(500, R, "Time out, offense.");
    b.tune(501, R, "Time out, defense.");
    b.tune(502, R, "We're going to measure.");
}

// How many groups have each count: the commentary's spread of group sizes, which the table as a
// whole keeps (395 groups).
constexpr int32_t GROUPSIZES[][2] = {{1, 5},   {2, 111}, {3, 108}, {4, 49},  {5, 36},  {6, 30},
                                     {7, 13},  {8, 15},  {9, 7},   {10, 5},  {11, 3},  {12, 2},
                                     {13, 2},  {14, 1},  {15, 1},  {17, 3},  {18, 2},  {21, 2}};

// The variant counts of groups no line names, taken from what the spread leaves once the voiced
// groups, the groups of one and the sound cues' hit rows have theirs.
void fillcounts(MkCommentary& c) {
    // Must run after the lines have recorded their counts, since a zero count is what marks a
    // group as free. These assignments replace what is there, unlike Builder::counts, which keeps
    // the larger value.
    for (int32_t g : {62, 97, 138, 139, 274}) c.counts[g] = 1;
    // The hit rows of the sound cues: their counts are the rows' note counts; no clip is voiced.
    static constexpr int8_t HITS[] = {3, 4, 2, 2, 2, 4, 2, 4};
    for (int32_t i = 0; i < 8; ++i) c.counts[174 + i] = HITS[i];
    // Indexed by group size: left[3] is how many groups of three are still to be given out. Sizes
    // missing from the spread, such as 16 or 22 to 31, start at 0 and so aren't handed out.
    int32_t left[32] = {};
    for (const auto& s : GROUPSIZES) left[s[0]] = s[1];
    // Takes off the groups that already have a size. An entry can fall below zero if the lines use
    // a size more often than the spread has it, which is why the tests further down ask for <= 0
    // and not for == 0.
    for (int32_t g = 0; g < MKCOMMENT_GROUPS; ++g)
        if (c.counts[g] > 0 && c.counts[g] < 32) --left[c.counts[g]];
    // Spread what is left over the unnamed groups, the sizes taken in turn so that neighbours differ.
    int32_t size = 2;
    for (int32_t g = 0; g < MKCOMMENT_GROUPS; ++g) {
        // Leaves the sizes set by the lines and the two steps above untouched.
        if (c.counts[g] != 0) continue;
        // Moves on to the next size with some left. size % 31 + 1 walks 1 to 31 and then starts
        // again at 1, so from 15 it passes the unused 16 and stops at 17 if one remains. 32 tries
        // are enough to go once round.
        for (int32_t tries = 0; tries < 32 && left[size] <= 0; ++tries) size = size % 31 + 1;
        // After a full round without success the spread is used up, and the remaining groups keep
        // a count of 0.
        if (left[size] <= 0) break;
        c.counts[g] = int8_t(size);
        --left[size];
        // Stepping on after each use gives the first free groups 2, 3, 4 and so on while those
        // sizes last, instead of using up one size first.
        size = size % 31 + 1;
    }
}

}  // namespace

// Inverts the speech ids into a table of names: the index is the id, and an empty string marks an
// id that no player has.
std::vector<std::string> MKCOMMENT_surnames(const MkRoster& league) {
    // One more than the number of names, because ids start at 1 and slot 0 stays empty.
    std::vector<std::string> names(MKCOMMENT_NAMES + 1);
    for (const PlayerEntry& p : league.players) {
        const uint16_t id = PLAYER_speech(p);
        // Players with the same surname share an id, so the first one found fills the slot. Id 0
        // means that no surname is spoken and fails the range test.
        if (id >= 1 && id <= MKCOMMENT_NAMES && names[id].empty()) names[id] = surnameof(p);
    }
    return names;
}

// Gives the players their speech ids and their place in the fact list, in that order of need: ids
// are limited to MKCOMMENT_NAMES, so the notable players are served before the rest. Both kinds of
// value are written into the player entries, replacing what was there.
void MKCOMMENT_assignspeech(MkRoster& league) {
    std::map<std::string, uint16_t> ids;
    // Looks up the surname and hands out the next id, from 1 upward, if it is new. Once the ids
    // run out, a new surname gets 0, while one already listed still gets its id.
    auto give = [&](PlayerEntry& p) {
        const std::string s = surnameof(p);
        auto it = ids.find(s);
        // The new id is worked out from the size before the entry goes in, so the first surname
        // gets 0 + 1 = 1.
        if (it == ids.end() && ids.size() < size_t(MKCOMMENT_NAMES)) it = ids.emplace(s, uint16_t(ids.size() + 1)).first;
        PLAYER_setspeech(p, it == ids.end() ? 0 : it->second);
    };
    // Players who are on no team's roster aren't reached by the loops below and keep this 0.
    for (PlayerEntry& p : league.players) PLAYER_setspeech(p, 0);
    std::vector<uint8_t> done(league.players.size(), 0);
    // These are the players whose facts mention them by name, so they must not lose out when the
    // ids become scarce.
    for (size_t i : notable(league)) {
        give(league.players[i]);
        done[i] = 1;
    }
    // Then the rest of the league's teams in roster order, then everyone else.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t t = 0; t < league.teams.size(); ++t) {
            // Skips a team when pass and place disagree: pass 0 handles the teams below
            // LEAGUE_SLOTS and pass 1 those from there on.
            if ((pass == 0) != (t < LEAGUE_SLOTS)) continue;
            for (uint16_t id : league.teams[t].ids)
                if (id < league.players.size() && !done[id]) {
                    give(league.players[id]);
                    // A player can appear on more than one roster; the mark keeps him from being
                    // handled again.
                    done[id] = 1;
                }
        }
    // Only names, ratings, teams and charts are read for this, so calling it after the ids are set
    // gives the same list as the later call in MKCOMMENT_build.
    const std::vector<Fact> facts = factsof(league);
    // Clears the fields first, so a player without facts has a count of 0 and a second run leaves
    // no old numbers behind.
    for (PlayerEntry& p : league.players) std::memset(p.zero, 0, sizeof p.zero);
    // Walks the list in runs of one player: j ends at the first fact of the next player, and j - i
    // is the length of the run.
    for (size_t i = 0; i < facts.size();) {
        size_t j = i;
        while (j < facts.size() && facts[j].player == facts[i].player) ++j;
        PlayerEntry& p = league.players[facts[i].player];
        // High byte first, unlike the total in MKCOMMENT_table, which has the low byte first: a
        // run starting at fact 300 is stored as 1, 44, followed by its length.
        p.zero[0] = uint8_t(i >> 8);
        p.zero[1] = uint8_t(i & 0xFF);
        p.zero[2] = uint8_t(j - i);
        i = j;
    }
}

// Needs a league that has been through MKCOMMENT_assignspeech; with the speech ids still at 0 no
// surname would be voiced.
MkCommentary MKCOMMENT_build(const MkRoster& league) {
    MkCommentary c{};
    // The braces on c clear the counts, which fillcounts() depends on, and the builder refers to
    // this same c.
    Builder b{c, {}, {}};
    referee(b, league);
    calls(b, league);
    arcade(b);
    crowd(b);
    musiclines(b, league);
    const std::vector<std::string> names = MKCOMMENT_surnames(league);
    for (int32_t id = 1; id <= MKCOMMENT_NAMES; ++id) {
        // The test can't be left to clip(): the colour announcer's text adds a comma, so it isn't
        // empty even when the name is.
        if (names[size_t(id)].empty()) continue;
        // The same id leads to both voices, the play announcer from 3820 and the colour announcer
        // from 4711. The runs start 891 entries apart, so more names than that would make them
        // collide.
        b.clip(3819 + id, MKSPEAK_PLAY, names[size_t(id)]);
        b.clip(4710 + id, MKSPEAK_COLOUR, names[size_t(id)] + ",");
    }
    const std::vector<Fact> facts = factsof(league);
    for (size_t i = 0; i < facts.size(); ++i) {
        // Kind and clip are matched by position: the kind at index i describes clip
        // MKCOMMENT_FACTBASE + 1 + i, and i is also the number stored with the player.
        c.facts.push_back(facts[i].kind);
        b.clip(MKCOMMENT_FACTBASE + 1 + int32_t(i), MKSPEAK_COLOUR, facts[i].text);
    }
    for (int t = 0; t < 224; ++t) {
        // Team numbers 190 to 220 are treated as a second set of the 31 teams: 195 has base 5 and
        // so shares the nickname, city and announcer lines of team 5.
        const int base = t >= 190 && t <= 220 ? t - 190 : t;
        // 31 stands for no known team and leads to the general phrase in the slot after the 31
        // teams.
        c.nick[t] = uint8_t(base <= 30 ? base : 31);
        c.city[t] = uint8_t(base <= 30 ? base : 31);
        // An offset in steps of two, as the announcer has a home and a visiting line per team:
        // base 5 gives 10. Teams outside the 31 get 0, the same value as team 0.
        c.announcer[t] = uint8_t(base <= 30 ? 2 * base : 0);
    }
    // Only now have the lines recorded their counts, so the groups still at 0 are the ones to
    // fill.
    fillcounts(c);
    // The maps run in key order, so both lists come out by rising entry number, with no entry
    // twice.
    for (auto& [entry, line] : b.clips) c.clips.push_back(line);
    for (auto& [entry, line] : b.music) c.music.push_back(line);
    return c;
}

// Packs the fields without padding or offsets, so a reader must take them in this order: tag,
// group counts, end mark, three team tables, number of facts, kinds of the facts. The texts aren't
// included; they travel in the clips and music lists.
std::vector<uint8_t> MKCOMMENT_table(const MkCommentary& c) {
    std::vector<uint8_t> out = {'C', 'M', 'T', '0'};
    for (int8_t n : c.counts) out.push_back(uint8_t(n));
    // Closes the counts. They are never negative as set here, so none of them can be mistaken for
    // this byte.
    out.push_back(0xFF);
    // Three tables of 224 bytes, one byte per team number; the length must match the loop that
    // fills them.
    out.insert(out.end(), c.nick, c.nick + 224);
    out.insert(out.end(), c.city, c.city + 224);
    out.insert(out.end(), c.announcer, c.announcer + 224);
    // Low byte first: 700 facts are written as 0xBC, 0x02. Two bytes limit the total to 65535.
    out.push_back(uint8_t(c.facts.size() & 0xFF));
    out.push_back(uint8_t(c.facts.size() >> 8));
    out.insert(out.end(), c.facts.begin(), c.facts.end());
    return out;
}
