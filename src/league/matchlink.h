// What the league's per-play accounting (statistics, penalties, injuries, drive records) reads of
// the running match and tells its display and commentary. The league sits below the match, so the
// match fills this table when a match starts; a null routine answers 0 (none) or does nothing.
#pragma once
#include <cstdint>

struct PlayerRec;

// One entry of the play's event log as the league sees it: the player as side and on-field slot
// (side -1: no player).
struct StatEvent {
    uint8_t op;
    uint8_t aux;        // a side, 37 for a forward-progress spot, 255 when no player is involved
    int16_t x;          // sixteenths of a yard
    int16_t y;          // sixteenths, in the frame of the side in possession when logged
    int32_t value;
    int8_t side;
    int8_t slot;
};

// An on-field player as the penalty and injury code see him. Spots and distances are field units
// (a yard is 1 << 20); headings are 12-bit angles.
struct PlayerView {
    int8_t side;
    int8_t slot;
    bool active;             // the body takes part in the play
    uint8_t liningup;        // lining-up kind of the player record
    int32_t x, y;
    int32_t heading;
    int32_t totarget;        // direction from him to the pass target
    int16_t action;          // the current action
    int16_t contactaction;   // action of the player he is in contact with
    bool colliding;          // body collides
    bool incontact;          // contact flag set with a positive contact count
    bool released;           // passer: already flagged as released
    bool airbornecatch;      // in the airborne catching state
    bool tacklepending;      // a tackle step is pending
    bool helping;            // already helping an injured team-mate
    uint32_t bodyflags;      // flags of the body
    int32_t openspace;       // the open-space map summed over its 8 directions
    uint8_t toughness;       // injury rating carried in the record
    uint16_t knockback;      // accumulated knock-back word
    uint8_t position;        // position byte of the player's league record
    uint16_t id;             // league player id
};

// The play's outcome and the penalty's accepted one: result code, spot, result flags, next down.
struct PenaltyOutcome {
    int16_t result;
    int32_t spotx;
    int32_t spoty;
    int16_t flags;
    int16_t nextdown;
};

struct MatchLinkServices {
    // The play's event log.
    uint16_t (*eventcount)();
    bool (*event)(uint16_t n, StatEvent& out);
    // Game state.
    int16_t (*down)();                      // -1 kickoff, 0 try, 1-4
    uint32_t (*playflags)();
    uint8_t (*reviewkind)();                // 0 none, 1-3 pending, 4 shown
    void (*setreviewkind)(uint8_t kind);
    uint16_t (*gamemode)();                 // 13 practice
    uint16_t (*entrymode)();                // 4 demo, 5 tournament, 9 fantasy
    bool (*practiceflag)();                 // practice: the practice flags word's bit 0x1
    int32_t (*carriery)();                  // the ball carrier's own y (the ball's without one), sixteenths
    int32_t (*ballstate)();
    int32_t (*kickspot)();                  // the ball record's kick spot, sixteenths
    int32_t (*lineofscrimmage)();           // sixteenths, the offence's frame
    int8_t (*touchback)();                  // the touchback flag (negative: none)
    int (*formationrow)(int side);          // the side's current formation row
    int (*blockerof)(int side, int slot);   // on-field slot of the blocker assigned to that player, -1 none
    int32_t (*xoffset)(int side, int slot); // side-to-side offset from the ball, sixteenths
    int (*linemanslot)(int side, int place);  // offensive lineman: 0 centre, +-1 guards, +-2 tackles
    int32_t (*yards)(int32_t from, int32_t to);  // whole yards between two spots in sixteenths
    int32_t (*clockseconds)();              // seconds left in the period
    int16_t (*period)();
    int16_t (*periodlength)();              // seconds per period
    bool (*codeactive)(int code);           // a secret code is in force
    bool (*networksession)();
    bool (*arcaderules)();
    int (*calledplaykind)(int side);        // bits 13-14 of the side's called play word
    // On-field players (opaque to the league): the player of a side's slot, his view, the partner he
    // touches, the pass target spot and the ball.
    PlayerRec* (*sideplayer)(int side, int slot);
    bool (*view)(const PlayerRec* player, PlayerView& out);
    PlayerRec* (*contactpartner)(const PlayerRec* player);
    int32_t (*lineofscrimmage16)();         // field units
    int32_t (*linetogain16)();
    int32_t (*bally)();
    int32_t (*targetx)();
    int32_t (*targety)();
    int32_t (*flightticks)();               // ticks of the pass in flight, -1 none
    bool (*ballshort)(const PlayerRec* receiver);  // the ball is still short of the receiver
    int32_t (*frameticks)();
    int32_t (*turnoverspot)();              // field units
    bool (*clockrunning)();
    bool (*deadballpending)();
    bool (*playlive)();
    bool (*carrier)();                      // someone holds the ball
    bool (*pcallscreen)();
    int16_t (*timeouts)(int side);
    void (*setplayflags)(uint32_t set, uint32_t clear);
    void (*getoutcome)(PenaltyOutcome& out);
    void (*setoutcome)(const PenaltyOutcome& in);
    void (*setaccepted)(const PenaltyOutcome& in);
    void (*applyresult)();                  // the result is applied
    void (*endplaylong)(int a, int b);      // the play ends with the long dead-ball delay
    void (*setplayclock)(int seconds, int mode);
    void (*restartclock)(int mode);         // the whistle: 2 the clock starts when the ball is ready, 3 at the snap
    void (*clockstart)();                   // the game clock starts again at once
    void (*officialsignal)(int32_t kind);   // an official throws the flag of the penalty kind
    void (*setstep)(PlayerRec* player, int step, int parameter);
    void (*clearresultmessage)();
    // Injuries on the field and their report.
    bool (*matchinjuries)();                // the match lets players get hurt
    bool (*animloaded)(int animation);
    void (*setaction)(PlayerRec* player, int action, int animation);
    void (*placehelper)(PlayerRec* helper, PlayerRec* injured, int32_t distance);
    void (*faceaxis)(PlayerRec* player, int sign);
    void (*injuryreport)(int side, int row, int ticks);
    void (*substitution)(int side, int ticks);
    bool (*helperstart)(int side, int row);  // a sideline figure runs to the injured player
    void (*timeout)(int side);
    // The franchise's coach of a team (255 the computer) and its roster-attention bit.
    uint8_t (*coachofteam)(uint16_t teamid);
    void (*setteambit2)(uint16_t teamid);
    // Display, sound and commentary.
    void (*setbigmsg)(const char* text);
    void (*resultmessage)(int kind, int32_t value, int first, int second);
    void (*setframetimerword)(int32_t value);
    void (*commentgame)(int kind, int first, int second);   // first, second: statistics player bytes
    // A player event's values as the commentary reads them: numbers, or a player record as intptr_t.
    void (*commentplayer)(int32_t type, int32_t kind, intptr_t a, intptr_t b, intptr_t c);
    void (*crowdcue)(int cue);              // a crowd reaction
    void (*soundcue)(int cue);
    void (*playercard)(int sideandrow, int category, int32_t value);
    void (*penaltyreport)(int id);
    void (*penaltypanel)(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot, int declinednextdown);
    void (*review)(int ticks, int part);
    void (*overturned)();
    // The all-time records and who is at the controls.
    uint8_t* (*recordsblock)();             // "AREC", 476 bytes; null when none is attached
    int (*activeprofiles)();                // controllers with a user profile
    uint8_t (*usercontroller)(int side);    // controller byte of that side's user
    const char* (*profilename)(uint8_t controller);
    void (*challengedone)(uint8_t controller, int record);
    void (*recordschanged)();
    // A new all-time record set by a player of side 0 or 1, before the table takes it.
    void (*newrecord)(int record, int side, int32_t oldvalue, const char* oldholder);
    // The tracked season rushing total: whether a user plays for the side, the end-of-game
    // presentation told of the total and its state, the season code's flag.
    bool (*userplaysfor)(int side);
    void (*winnerresult)(int side, int32_t total);
    int (*winnerstate)();
    void (*seasonflag)();
    // The season record: byte 0 of a team's record and its wins in a week.
    uint8_t (*seasonbyte0)(uint16_t teamid);
    int (*teamwins)(uint16_t teamid, int week);
};
extern MatchLinkServices MatchLink;
