// The text tables of the data set: "hintlib.dat", the coaching hints shown between plays. Entry 0
// holds the hints for a user on defense, entry 1 those for a user on offense. Each hint's texts
// follow one another from the string number its hint record names, and a "*" ends the sequence;
// the numbers between sequences are never shown and hold "*" too. "~J" is the movement control.
#include "archivewriter.h"
#include "mkdata.h"
#include "textwriter.h"

#include <string>
#include <utility>
#include <vector>

namespace {

struct HintText {
    int number;  // string number of the sequence's first text
    std::vector<const char*> texts;
};

const HintText defensehints[] = {
    {1,
     {"YOU ARE ON DEFENSE. PICK A PLAY ON THE PLAY-CALLING SCREEN BEFORE THE PLAY CLOCK RUNS OUT.",
      "AFTER THE SNAP, USE ~J TO MOVE THE DEFENDER UNDER YOUR CONTROL."}},
    {11,
     {"YOU CONTROL THE DEFENDER MARKED UNDER HIS FEET. BEFORE THE SNAP YOU CAN SWITCH TO ANOTHER DEFENDER.",
      "STAY BETWEEN THE BALL CARRIER AND YOUR GOAL LINE, AND LET YOUR TEAMMATES CLOSE IN."}},
    {24, {"THE DEFENDER MARKED UNDER HIS FEET IS YOURS. USE ~J TO TAKE HIM TO THE BALL."}},
    {33, {"A HARD TACKLE CAN SHAKE THE BALL LOOSE. A MISSED ONE CAN COST A BIG GAIN."}},
    {35, {"CLOSE ON THE BALL CARRIER WITH ~J AND MEET HIM SQUARE TO MAKE THE TACKLE."}},
    {38,
     {"WATCH THE QUARTERBACK'S EYES. WHEN THE BALL IS IN THE AIR, GO FOR THE CATCH POINT.",
      "A DEFENDER WHO HITS THE RECEIVER BEFORE THE BALL ARRIVES MAY DRAW A FLAG FOR PASS INTERFERENCE."}},
    {49, {"WHEN THE BALL IS IN THE AIR, USE ~J TO RUN TO WHERE IT WILL COME DOWN."}},
};

const HintText offensehints[] = {
    {1,
     {"YOU ARE ON OFFENSE. PICK A FORMATION, THEN A PLAY, BEFORE THE PLAY CLOCK RUNS OUT.",
      "AFTER THE SNAP, USE ~J TO MOVE THE PLAYER WHO HAS THE BALL."}},
    {12, {"PICK A PLAY BEFORE THE PLAY CLOCK RUNS OUT. AFTER THE SNAP, ~J MOVES YOUR BALL CARRIER."}},
    {15,
     {"ON A PASSING PLAY, WATCH YOUR RECEIVERS RUN THEIR ROUTES AND THROW TO THE ONE WHO IS OPEN.",
      "THROW BEFORE THE PASS RUSH REACHES YOUR QUARTERBACK, OR TAKE THE SACK AND LIVE FOR THE NEXT DOWN."}},
    {44, {"EACH RECEIVER SHOWS THE BUTTON THAT THROWS HIM THE BALL. PRESS IT WHEN HE IS OPEN."}},
    {72, {"THROW TO THE RECEIVER WHO HAS STEPPED CLEAR OF HIS DEFENDER. A SHORT SURE GAIN BEATS A LONG RISKY ONE."}},
    {86, {"AFTER THE CATCH, USE ~J TO FIND A GAP AND KEEP THE RECEIVER MOVING UPFIELD."}},
    {90, {"RUN TOWARD THE SIDELINE TO STOP THE CLOCK WHEN TIME IS SHORT."}},
    {94, {"WHEN TIME IS SHORT, GET THE BALL CARRIER OUT OF BOUNDS WITH ~J TO STOP THE CLOCK."}},
};

template <size_t N>
std::vector<uint8_t> hinttable(const HintText (&hints)[N], const char* name) {
    std::vector<std::string> strings;
    for (const HintText& hint : hints) {
        size_t first = static_cast<size_t>(hint.number) - 1;
        if (strings.size() > first) MK_fail(std::string("hintlib.dat: overlapping hints in ") + name);
        strings.resize(first, "*");
        for (const char* text : hint.texts) strings.emplace_back(text);
        strings.emplace_back("*");
    }
    std::vector<uint8_t> table = MKTEXT_compressed(strings, false);
    if (table.empty()) MK_fail(std::string("hintlib.dat: texts too long in ") + name);
    return table;
}

}  // namespace

void MK_texttables(const MkContext& context) {
    std::vector<MkEntry> entries;
    entries.push_back({hinttable(defensehints, "defense"), true});
    entries.push_back({hinttable(offensehints, "offense"), true});
    MK_writefile(context.programdir + "hintlib.dat", MKARC_build(entries, 2));
}
