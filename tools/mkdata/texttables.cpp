// The text tables of the data set: "hintlib.dat", the coaching hints shown between plays. Entry 0
// holds the hints for a user on defense, entry 1 those for a user on offense. Each hint's texts
// follow one another from the string number its hint record names, and a "*" ends the sequence;
// the numbers between sequences are never shown and hold "*" too. "~A".."~I" name the buttons of the
// user's controller and "~J" the movement control.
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

// The requests: hint 0 a kickoff, 1 a play from scrimmage, 2 a field goal, 3 a punt; a hint's
// first alternative is for a controller in simple mode (one button) where it has one, the
// offence's second on a scrimmage down for receiver icons. ~A..~I are the controller's buttons 0..8
// (0 dive and snap, 1 switch or speed burst, 2 go for the ball, 3 spin, 4 and 5 juke, 6 straight
// arm, 7 pitch), ~J the movement control.
const HintText defensehints[] = {
    {1,
     {"KICKOFF! YOUR TEAM RECEIVES. YOUR RETURNER IS MARKED UNDER HIS FEET. STEER HIM WITH ~J.",
      "FOLLOW YOUR BLOCKERS UP THE MIDDLE FIRST, THEN BREAK TO THE SIDELINE WHERE THE WALL OPENS. PRESS ~B FOR A SPEED BURST ONCE YOU SEE DAYLIGHT.",
      "A DEFENDER IN YOUR PATH? ~E OR ~F JUKES AROUND HIM, ~D SPINS OUT OF A TACKLE AND ~G GIVES HIM A STRAIGHT ARM."}},
    {11,
     {"YOU ARE ON DEFENSE. THE DEFENDER UNDER YOUR CONTROL IS MARKED UNDER HIS FEET. BEFORE THE SNAP, ~B SWITCHES TO THE DEFENDER NEAREST THE BALL.",
      "AFTER THE SNAP, STEER WITH ~J. STAY BETWEEN THE BALL CARRIER AND YOUR GOAL LINE AND LET YOUR TEAMMATES CLOSE IN.",
      "WHEN THE BALL CARRIER IS CLOSE, PRESS ~A TO DIVE AT HIM. DIVE TOO EARLY AND HE RUNS PAST YOU.",
      "WHEN THE BALL IS IN THE AIR, PRESS ~C TO GO FOR IT. HIT THE RECEIVER BEFORE THE BALL ARRIVES AND YOU MAY DRAW A FLAG FOR PASS INTERFERENCE."}},
    {24,
     {"YOU ARE ON DEFENSE WITH ONE BUTTON. STEER YOUR DEFENDER WITH ~J AND PRESS ~A TO SWITCH TO THE PLAYER NEAREST THE BALL.",
      "NEAR THE BALL CARRIER, ~A MAKES YOUR DEFENDER DIVE OR GO FOR THE BALL, WHICHEVER FITS THE MOMENT."}},
    {33, {"FIELD GOAL TRY AGAINST YOU. PRESS ~A AT THE SNAP AND DRIVE UP THE MIDDLE WITH ~J TO TRY TO BLOCK THE KICK."}},
    {35, {"FIELD GOAL TRY AGAINST YOU. STEER UP THE MIDDLE WITH ~J AND PRESS ~A WHEN YOU REACH THE KICKER TO LEAP FOR THE BLOCK."}},
    {38,
     {"PUNT COMING. YOUR RETURNER IS MARKED UNDER HIS FEET. STEER HIM UNDER THE BALL WITH ~J.",
      "IF THE COVERAGE IS CLOSE WHEN THE BALL COMES DOWN, PRESS ~C FOR A FAIR CATCH: NO ONE MAY HIT YOU, BUT YOU CANNOT RUN.",
      "WITH ROOM TO RUN, CATCH IT AND PRESS ~B FOR A SPEED BURST. ~E AND ~F JUKE PAST THE FIRST TACKLER."}},
    {49, {"PUNT COMING. STEER YOUR RETURNER UNDER THE BALL WITH ~J, THEN PRESS ~A TO JUKE OR BURST AWAY FROM THE FIRST TACKLER."}},
};

const HintText offensehints[] = {
    {1,
     {"KICKOFF! PRESS ~A TO START THE KICK METER AND ~A AGAIN TO SET THE POWER. AIM WITH ~J FIRST.",
      "A DEEP KICK PINS THEM BACK, BUT A KICK THAT GOES OUT OF BOUNDS GIVES THEM THE BALL AT THEIR 35. KEEP IT BETWEEN THE NUMBERS."}},
    {12, {"KICKOFF! AIM WITH ~J, THEN PRESS ~A TWICE: ONCE TO START THE KICK METER AND ONCE TO SET THE POWER."}},
    {15,
     {"YOU ARE ON OFFENSE. PRESS ~A TO SNAP THE BALL. ON A RUNNING PLAY, STEER YOUR BALL CARRIER WITH ~J BEHIND HIS BLOCKERS.",
      "IN THE OPEN FIELD, ~B IS A SPEED BURST, ~E AND ~F JUKE, ~D SPINS AND ~G GIVES A STRAIGHT ARM. ~C HURDLES A DEFENDER WHO IS LOW.",
      "ON A PASSING PLAY, WATCH YOUR RECEIVERS RUN THEIR ROUTES. ~A THROWS TO YOUR FIRST RECEIVER, ~B TO YOUR SECOND AND ~C TO YOUR THIRD.",
      "THROW BEFORE THE PASS RUSH REACHES YOUR QUARTERBACK. A SACK COSTS YARDS AND A DOWN; A THROW INTO COVERAGE CAN BE INTERCEPTED."}},
    {44,
     {"PRESS ~A TO SNAP THE BALL. ON A PASSING PLAY EACH RECEIVER SHOWS THE BUTTON THAT THROWS HIM THE BALL: ~A, ~B, ~C, ~D OR ~E.",
      "LOOK FOR THE RECEIVER WHO HAS STEPPED CLEAR OF HIS DEFENDER AND PRESS HIS BUTTON. A SHORT SURE GAIN BEATS A LONG RISKY ONE.",
      "AFTER THE CATCH, STEER WITH ~J AND PRESS ~B FOR A SPEED BURST TO GET UPFIELD."}},
    {72,
     {"YOU ARE ON OFFENSE WITH ONE BUTTON. PRESS ~A TO SNAP THE BALL AND STEER YOUR BALL CARRIER WITH ~J.",
      "ON A PASSING PLAY, PRESS ~A TO THROW TO THE RECEIVER WHO IS OPEN. WITH THE BALL IN HAND, ~A JUKES, SPINS OR BURSTS AWAY FROM THE NEAREST DEFENDER."}},
    {86,
     {"FIELD GOAL TRY. AIM WITH ~J BETWEEN THE UPRIGHTS, THEN PRESS ~A TO START THE KICK METER AND ~A AGAIN TO SET THE POWER.",
      "ALLOW FOR THE WIND: AIM A LITTLE INTO IT, AND KICK HARDER FROM LONG RANGE. THE SNAP AND HOLD TAKE A MOMENT, SO DO NOT RUSH."}},
    {90,
     {"PUNT. AIM WITH ~J, THEN PRESS ~A TO START THE KICK METER AND ~A AGAIN TO SET THE POWER.",
      "KICK AWAY FROM THE RETURNER OR TOWARD THE SIDELINE, AND HIGH ENOUGH FOR YOUR COVERAGE TO GET DOWNFIELD BEFORE HE CATCHES IT."}},
    {94, {"PUNT. AIM WITH ~J AND PRESS ~A TWICE: ONCE TO START THE KICK METER AND ONCE TO SET THE POWER."}},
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
