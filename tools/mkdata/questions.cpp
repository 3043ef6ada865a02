// "questions.dat": the trivia shown between quarters. One entry: a 9-byte header (tag and count),
// then a 32-bit offset per question (from just after the offset's own word) to its record: the
// number of strings N (question, N - 2 answers, explanation), the correct answer's number (1-based),
// the question (length, text, a zero), the answers (length, text) and the explanation (length,
// text, a zero). The questions are about the game's rules, positions, scoring, equipment and
// strategy; a first set is written by hand and the rest are worked examples of scoring, field
// position and downs, each with its own numbers.
#include "archivewriter.h"
#include "mkdata.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// The entry holds exactly this many questions. There are 108 written by hand and 94 worked ones,
// 202 in all, so the last two of the list fall away. A number above the supply makes MK_questions
// report a failure.
constexpr size_t QUESTIONCOUNT = 200;

// The right answer is written first; the writer moves it to a place that changes from question
// to question.
struct Question {
    // Has to differ from the text of the other questions, worked ones included, because
    // MK_questions fails on a repeat among those it keeps. The comparison is by exact characters.
    std::string text;
    // Index 0 is the right one, for the worked questions too. An entry written with only three
    // answers leaves the last string empty, which the length check in MK_questions catches; with
    // two left empty the check for equal answers catches it first.
    std::array<std::string, 4> answers;
    std::string why;
};

// The position in this list matters: a question's index decides at which of the four places its
// right answer is shown, so an entry put in the middle shifts that place for those after it. These
// questions come before the worked ones, so adding one here pushes another worked question off the
// end of the 200 that are kept. A new entry needs the right answer first, four different answers
// of 1 to 37 characters, and a question text not used elsewhere.
const Question written[] = {
    {"HOW MANY POINTS IS A TOUCHDOWN WORTH?", {"SIX", "SEVEN", "THREE", "FIVE"},
     "A TOUCHDOWN SCORES SIX POINTS BEFORE THE TRY THAT FOLLOWS IT."},
    {"HOW MANY POINTS IS A FIELD GOAL WORTH?", {"THREE", "TWO", "FOUR", "ONE"},
     "A KICK THROUGH THE UPRIGHTS FROM PLAY SCORES THREE POINTS."},
    {"HOW MANY POINTS DOES A SAFETY GIVE THE DEFENSE?", {"TWO", "ONE", "THREE", "SIX"},
     "DOWNING THE BALL CARRIER IN HIS OWN END ZONE GIVES THE DEFENSE TWO POINTS."},
    {"WHAT IS A KICKED TRY AFTER A TOUCHDOWN WORTH?", {"ONE POINT", "TWO POINTS", "THREE POINTS", "NOTHING"},
     "A KICK THROUGH THE UPRIGHTS ON THE TRY ADDS ONE POINT."},
    {"WHAT IS A TRY WORTH WHEN THE BALL IS CARRIED OR CAUGHT IN?", {"TWO POINTS", "ONE POINT", "THREE POINTS", "SIX POINTS"},
     "GOING FOR TWO RISKS THE EASY POINT FOR A SECOND ONE."},
    {"HOW MANY DOWNS DOES THE OFFENSE GET TO GAIN TEN YARDS?", {"FOUR", "THREE", "FIVE", "SIX"},
     "GAIN TEN YARDS IN FOUR DOWNS AND THE SERIES STARTS AGAIN."},
    {"HOW LONG IS THE FIELD BETWEEN THE GOAL LINES?", {"100 YARDS", "120 YARDS", "110 YARDS", "90 YARDS"},
     "ONE HUNDRED YARDS OF PLAY LIE BETWEEN THE TWO GOAL LINES."},
    {"HOW DEEP IS EACH END ZONE?", {"10 YARDS", "5 YARDS", "15 YARDS", "20 YARDS"},
     "EACH END ZONE ADDS TEN YARDS BEHIND ITS GOAL LINE."},
    {"HOW MANY PLAYERS DOES EACH TEAM HAVE ON THE FIELD?", {"ELEVEN", "TEN", "TWELVE", "NINE"},
     "ELEVEN A SIDE; A TWELFTH MAN AT THE SNAP DRAWS A FLAG."},
    {"HOW MANY QUARTERS DOES A GAME HAVE?", {"FOUR", "TWO", "THREE", "SIX"},
     "A GAME IS PLAYED IN FOUR QUARTERS, WITH HALF TIME AFTER THE SECOND."},
    {"WHO TAKES THE SNAP ON MOST PLAYS?", {"THE QUARTERBACK", "THE FULLBACK", "THE TIGHT END", "THE GUARD"},
     "THE QUARTERBACK TAKES THE BALL FROM THE CENTER AND STARTS THE PLAY."},
    {"WHO SNAPS THE BALL?", {"THE CENTER", "THE QUARTERBACK", "THE TACKLE", "THE HOLDER"},
     "THE CENTER PUTS THE BALL IN PLAY BETWEEN HIS LEGS."},
    {"HOW MANY OFFENSIVE PLAYERS MUST LINE UP ON THE LINE?", {"AT LEAST SEVEN", "EXACTLY FIVE", "AT MOST SIX", "ALL ELEVEN"},
     "SEVEN OR MORE ON THE LINE KEEPS THE FORMATION LEGAL."},
    {"WHICH LINEMEN MAY NOT CATCH A FORWARD PASS?", {"GUARDS AND TACKLES", "TIGHT ENDS", "WIDE RECEIVERS", "RUNNING BACKS"},
     "THE INTERIOR LINEMEN ARE INELIGIBLE RECEIVERS UNLESS THEY REPORT OTHERWISE."},
    {"WHAT IS IT CALLED WHEN THE DEFENSE CATCHES A PASS?", {"AN INTERCEPTION", "A FUMBLE", "A SAFETY", "A TOUCHBACK"},
     "A PASS CAUGHT BY THE DEFENSE CHANGES POSSESSION AT ONCE."},
    {"WHAT IS IT CALLED WHEN A CARRIER LOSES THE BALL?", {"A FUMBLE", "A MUFF", "A PUNT", "AN AUDIBLE"},
     "A FUMBLE IS A LIVE BALL THAT EITHER TEAM MAY RECOVER."},
    {"WHAT IS A SACK?", {"A PASSER TACKLED BEHIND THE LINE", "A DROPPED PUNT", "A BLOCKED KICK", "A LATE HIT"},
     "THE DEFENSE SACKS THE QUARTERBACK BEFORE HE CAN THROW."},
    {"WHERE DOES A TOUCHBACK PUT THE BALL AFTER A KICKOFF?", {"THE 25 YARD LINE", "THE 10 YARD LINE", "MIDFIELD", "THE 40 YARD LINE"},
     "A KICKOFF DOWNED IN THE END ZONE COMES OUT TO THE 25."},
    {"WHERE DOES A TOUCHBACK PUT THE BALL AFTER A PUNT?", {"THE 20 YARD LINE", "THE 25 YARD LINE", "THE 5 YARD LINE", "THE 35 YARD LINE"},
     "A PUNT INTO THE END ZONE COMES OUT TO THE 20."},
    {"WHAT DOES A FAIR CATCH SIGNAL DO?", {"THE RETURNER MAY NOT BE HIT", "IT STOPS THE CLOCK FOR GOOD", "IT SCORES A POINT", "IT ENDS THE QUARTER"},
     "A WAVING RETURNER GIVES UP THE RUN BACK IN RETURN FOR SAFETY."},
    {"HOW MANY TIMEOUTS DOES A TEAM HAVE EACH HALF?", {"THREE", "TWO", "FOUR", "ONE"},
     "THREE TIMEOUTS A HALF; UNUSED ONES DO NOT CARRY OVER."},
    {"WHAT IS OFFSIDE?", {"A DEFENDER PAST THE BALL AT THE SNAP", "A BALL KICKED OUT OF BOUNDS", "A PASS THROWN TOO LATE", "TOO MANY TIMEOUTS"},
     "NO DEFENDER MAY BE BEYOND HIS LINE WHEN THE BALL IS SNAPPED."},
    {"WHAT IS A FALSE START?", {"AN OFFENSIVE MOVE BEFORE THE SNAP", "A KICKOFF OUT OF BOUNDS", "A LATE SNAP", "A TRY THAT MISSES"},
     "SET OFFENSIVE LINEMEN MAY NOT FLINCH BEFORE THE BALL IS SNAPPED."},
    {"HOW MANY YARDS IS A FALSE START PENALTY?", {"FIVE", "TEN", "FIFTEEN", "TWO"},
     "A FALSE START COSTS THE OFFENSE FIVE YARDS."},
    {"HOW MANY YARDS IS OFFENSIVE HOLDING?", {"TEN", "FIVE", "FIFTEEN", "TWENTY"},
     "HOLDING A DEFENDER COSTS TEN YARDS."},
    {"HOW MANY YARDS IS A PERSONAL FOUL?", {"FIFTEEN", "TEN", "FIVE", "TWENTY FIVE"},
     "DANGEROUS OR UNSPORTING PLAY COSTS FIFTEEN YARDS."},
    {"WHAT MAY A PENALTY NEVER DO TO THE BALL NEAR A GOAL LINE?", {"MOVE IT MORE THAN HALF THE DISTANCE", "MOVE IT AT ALL", "STOP THE CLOCK", "CHANGE THE DOWN"},
     "CLOSE TO A GOAL LINE A PENALTY MOVES THE BALL HALF THE DISTANCE."},
    {"HOW LONG DOES AN OFFENSE HAVE TO SNAP THE BALL?", {"40 SECONDS", "25 SECONDS", "60 SECONDS", "15 SECONDS"},
     "THE PLAY CLOCK GIVES THE OFFENSE FORTY SECONDS AFTER A PLAY."},
    {"WHAT IS A DELAY OF GAME?", {"SNAPPING AFTER THE PLAY CLOCK ENDS", "A LONG TIMEOUT", "A SLOW RUNNER", "A BLOCKED FIELD GOAL"},
     "LET THE PLAY CLOCK RUN OUT AND THE OFFENSE LOSES FIVE YARDS."},
    {"WHAT IS PASS INTERFERENCE?", {"ILLEGAL CONTACT WITH A RECEIVER", "A PASS BEHIND THE LINE", "TWO PASSES ON ONE PLAY", "A PASS OUT OF BOUNDS"},
     "NEITHER SIDE MAY HINDER THE OTHER FROM CATCHING A PASS IN THE AIR."},
    {"HOW MANY FORWARD PASSES MAY ONE PLAY HAVE?", {"ONE", "TWO", "THREE", "NO LIMIT"},
     "ONLY ONE FORWARD PASS IS ALLOWED, FROM BEHIND THE LINE."},
    {"WHAT HAPPENS TO AN INCOMPLETE PASS?", {"THE BALL IS DEAD", "IT IS A FUMBLE", "IT IS A SAFETY", "THE DEFENSE TAKES IT"},
     "AN INCOMPLETE PASS STOPS THE CLOCK AND THE BALL GOES BACK TO THE SPOT."},
    {"WHAT IS A LATERAL?", {"A PASS SIDEWAYS OR BACKWARD", "A LONG FORWARD PASS", "A KICK ALONG THE GROUND", "A TACKLE FROM THE SIDE"},
     "BACKWARD PASSES MAY BE THROWN AT ANY TIME, AS MANY AS YOU LIKE."},
    {"WHAT DOES A RECEIVER NEED FOR A CATCH AT THE SIDELINE?", {"BOTH FEET IN BOUNDS", "ONE HAND ON THE BALL", "A REFEREE'S NOD", "HIS HELMET ON"},
     "BOTH FEET MUST TOUCH IN BOUNDS WITH THE BALL UNDER CONTROL."},
    {"WHO USUALLY KICKS FIELD GOALS?", {"THE PLACE KICKER", "THE PUNTER", "THE QUARTERBACK", "THE CENTER"},
     "THE PLACE KICKER KICKS FIELD GOALS, TRIES AND KICKOFFS."},
    {"WHO HOLDS THE BALL FOR A FIELD GOAL?", {"THE HOLDER", "THE KICKER", "THE SNAPPER", "THE REFEREE"},
     "THE HOLDER CATCHES THE SNAP AND SETS THE BALL ON THE GROUND."},
    {"WHAT IS AN ONSIDE KICK?", {"A SHORT KICKOFF TO WIN THE BALL BACK", "A PUNT OUT OF BOUNDS", "A FIELD GOAL FROM MIDFIELD", "A KICK BETWEEN QUARTERS"},
     "A KICKOFF THAT GOES TEN YARDS IS FREE FOR THE KICKING TEAM TO RECOVER."},
    {"HOW FAR MUST AN ONSIDE KICK GO BEFORE THE KICKERS TOUCH IT?", {"10 YARDS", "5 YARDS", "20 YARDS", "15 YARDS"},
     "THE KICKING TEAM MAY RECOVER THE BALL ONCE IT HAS GONE TEN YARDS."},
    {"WHAT IS A PUNT?", {"A KICK DROPPED FROM THE HANDS", "A KICK FROM A TEE", "A PASS TO A LINEMAN", "A RUN UP THE MIDDLE"},
     "THE PUNTER DROPS THE BALL AND KICKS IT BEFORE IT LANDS."},
    {"WHEN DO TEAMS USUALLY PUNT?", {"ON FOURTH DOWN", "ON FIRST DOWN", "AFTER A TOUCHDOWN", "AT HALF TIME"},
     "A PUNT ON FOURTH DOWN GIVES UP THE BALL FAR FROM YOUR OWN GOAL."},
    {"WHAT STARTS EACH HALF?", {"A KICKOFF", "A PUNT", "A FIELD GOAL", "A SNAP AT MIDFIELD"},
     "EACH HALF AND EVERY SCORE IS FOLLOWED BY A KICKOFF."},
    {"WHAT DECIDES WHO KICKS OFF FIRST?", {"THE COIN TOSS", "THE HOME CROWD", "LAST SEASON'S RECORD", "THE REFEREE'S CHOICE"},
     "THE WINNER OF THE TOSS CHOOSES TO KICK, RECEIVE OR DEFER."},
    {"WHAT IS THE LINE OF SCRIMMAGE?", {"WHERE THE BALL SITS BEFORE THE SNAP", "THE GOAL LINE", "THE SIDELINE", "MIDFIELD"},
     "EACH TEAM LINES UP ON ITS OWN SIDE OF THE BALL BEFORE THE SNAP."},
    {"WHAT IS THE NEUTRAL ZONE?", {"THE BALL'S LENGTH BETWEEN THE LINES", "THE END ZONE", "THE BENCH AREA", "THE MIDDLE OF THE FIELD"},
     "NOBODY BUT THE SNAPPER MAY BE IN THE NEUTRAL ZONE BEFORE THE SNAP."},
    {"WHAT ARE HASH MARKS FOR?", {"SPOTTING THE BALL OFF THE SIDELINE", "MEASURING FIRST DOWNS", "MARKING THE END ZONE", "SEATING THE COACHES"},
     "A PLAY ENDING NEAR THE SIDELINE STARTS THE NEXT ONE FROM THE NEAREST HASH."},
    {"WHAT DO THE CHAINS MEASURE?", {"TEN YARDS FOR A FIRST DOWN", "THE LENGTH OF A KICK", "A PLAYER'S SPEED", "THE PLAY CLOCK"},
     "THE CHAIN CREW CARRIES TEN YARDS OF CHAIN TO MEASURE FIRST DOWNS."},
    {"WHAT IS A FIRST DOWN?", {"A NEW SERIES OF FOUR DOWNS", "THE FIRST PLAY OF A GAME", "A SCORE IN THE FIRST QUARTER", "A KICKOFF"},
     "GAINING THE LINE TO GAIN EARNS A FRESH SET OF DOWNS."},
    {"WHAT IS A TURNOVER ON DOWNS?", {"FAILING ON FOURTH DOWN", "A FUMBLE OUT OF BOUNDS", "A MISSED KICK", "A SAFETY"},
     "COME UP SHORT ON FOURTH DOWN AND THE BALL GOES OVER WHERE THE PLAY ENDED."},
    {"WHAT DOES A DEFENSIVE END DO?", {"RUSHES FROM THE EDGE OF THE LINE", "CATCHES PASSES", "KICKS OFF", "SNAPS THE BALL"},
     "DEFENSIVE ENDS SET THE EDGE AGAINST RUNS AND CHASE THE PASSER."},
    {"WHAT DOES A NOSE TACKLE FACE?", {"THE CENTER", "THE PUNTER", "THE WIDE RECEIVER", "THE SIDELINE"},
     "THE NOSE TACKLE LINES UP OVER THE CENTER IN A THREE MAN FRONT."},
    {"WHERE DO LINEBACKERS LINE UP?", {"BEHIND THE DEFENSIVE LINE", "IN THE END ZONE", "ON THE OFFENSIVE LINE", "BY THE KICKER"},
     "LINEBACKERS STAND BEHIND THE LINE TO STOP RUNS AND COVER SHORT PASSES."},
    {"WHO COVERS WIDE RECEIVERS MOST OFTEN?", {"CORNERBACKS", "TACKLES", "FULLBACKS", "GUARDS"},
     "CORNERBACKS LINE UP WIDE AND SHADOW THE RECEIVERS."},
    {"WHAT IS THE LAST LINE OF THE DEFENSE?", {"THE SAFETIES", "THE TACKLES", "THE ENDS", "THE NOSE TACKLE"},
     "THE SAFETIES PLAY DEEP AND STOP WHAT GETS PAST EVERYONE ELSE."},
    {"WHAT DOES A FULLBACK DO MOST?", {"BLOCKS FOR THE RUNNER", "KICKS FIELD GOALS", "CALLS THE DEFENSE", "SNAPS FOR PUNTS"},
     "THE FULLBACK LEADS THE WAY THROUGH THE HOLE FOR THE TAILBACK."},
    {"WHICH POSITION BOTH BLOCKS AND CATCHES?", {"TIGHT END", "CENTER", "NOSE TACKLE", "SAFETY"},
     "THE TIGHT END LINES UP NEXT TO A TACKLE AND MAY RUN A ROUTE."},
    {"WHO PROTECTS THE PASSER'S BLIND SIDE?", {"THE LEFT TACKLE", "THE HOLDER", "THE FREE SAFETY", "THE PUNTER"},
     "A RIGHT HANDED PASSER CANNOT SEE RUSHERS FROM HIS LEFT."},
    {"WHAT IS A BLITZ?", {"EXTRA RUSHERS SENT AT THE PASSER", "A FAST KICKOFF", "A QUICK TIMEOUT", "A LONG PASS"},
     "LINEBACKERS OR DEFENSIVE BACKS JOIN THE RUSH TO HURRY THE THROW."},
    {"WHAT IS ZONE COVERAGE?", {"DEFENDERS GUARD AREAS, NOT MEN", "ONE DEFENDER ON EACH RECEIVER", "NO PASS DEFENSE AT ALL", "ONLY LINEMEN COVER"},
     "IN A ZONE EACH DEFENDER TAKES WHOEVER ENTERS HIS PART OF THE FIELD."},
    {"WHAT IS MAN TO MAN COVERAGE?", {"EACH DEFENDER FOLLOWS ONE RECEIVER", "DEFENDERS GUARD AREAS", "TWO MEN ON THE PASSER", "A ZONE WITH NO SAFETY"},
     "IN MAN COVERAGE A DEFENDER STAYS WITH HIS RECEIVER WHEREVER HE GOES."},
    {"WHAT IS A PLAY ACTION PASS?", {"A PASS AFTER A FAKE HANDOFF", "A PASS TO A LINEMAN", "A PASS ON A KICKOFF", "A PASS BEHIND THE PASSER"},
     "FAKING THE RUN DRAWS THE LINEBACKERS IN BEFORE THE THROW."},
    {"WHAT IS A SCREEN PASS?", {"A SHORT PASS BEHIND A WALL OF BLOCKS", "A PASS OUT OF BOUNDS", "A DEEP PASS DOWN THE SIDELINE", "A PASS TO THE DEFENSE"},
     "LINEMEN LET THE RUSH THROUGH, THEN BLOCK FOR THE RECEIVER."},
    {"WHAT IS A DRAW PLAY?", {"A DELAYED RUN THAT LOOKS LIKE A PASS", "A TIE GAME", "A KICK OFF THE UPRIGHTS", "A PENALTY ON BOTH TEAMS"},
     "THE PASSER DROPS BACK, THEN HANDS OFF TO CATCH THE RUSHERS UPFIELD."},
    {"WHAT IS A SWEEP?", {"A RUN AROUND THE END", "A KICK TO THE CORNER", "A QUICK SNAP", "A FAKE PUNT"},
     "THE RUNNER HEADS FOR THE SIDELINE BEHIND PULLING LINEMEN."},
    {"WHAT IS A QUARTERBACK SNEAK?", {"A SHORT PUSH BEHIND THE CENTER", "A HIDDEN BALL TRICK", "A PASS TO HIMSELF", "A LONG RUN"},
     "THE QUARTERBACK DIVES STRAIGHT AHEAD TO GAIN A YARD OR LESS."},
    {"WHAT IS AN AUDIBLE?", {"A PLAY CHANGED AT THE LINE", "A CROWD CHANT", "A REFEREE'S WHISTLE", "A TIMEOUT CALL"},
     "THE PASSER READS THE DEFENSE AND CALLS A NEW PLAY BEFORE THE SNAP."},
    {"WHAT IS A HUDDLE FOR?", {"CALLING THE NEXT PLAY", "RESTING BETWEEN QUARTERS", "MEASURING A FIRST DOWN", "CHOOSING A KICKER"},
     "THE TEAM GATHERS SO EVERY PLAYER HEARS THE PLAY CALL."},
    {"WHAT IS THE SHOTGUN FORMATION?", {"THE PASSER STANDS BACK FROM THE SNAP", "NO RECEIVERS AT ALL", "EIGHT LINEMEN", "A KICKING FORMATION"},
     "STANDING A FEW YARDS BACK GIVES THE PASSER TIME TO SEE THE FIELD."},
    {"WHY RUN THE BALL LATE WITH A LEAD?", {"TO KEEP THE CLOCK RUNNING", "TO SCORE FASTER", "TO REST THE KICKER", "TO FORCE A PUNT"},
     "RUNS IN BOUNDS KEEP THE CLOCK MOVING AND SHORTEN THE GAME."},
    {"WHY STEP OUT OF BOUNDS LATE IN A HALF?", {"TO STOP THE CLOCK", "TO AVOID A PENALTY", "TO CHANGE ENDS", "TO CALL A PLAY"},
     "A CARRIER WHO GOES OUT STOPS THE CLOCK AND SAVES TIME."},
    {"WHAT DOES A KNEEL DOWN DO?", {"ENDS THE PLAY AND RUNS THE CLOCK", "SCORES A POINT", "STOPS THE CLOCK", "GIVES UP THE BALL"},
     "A LEADING TEAM KNEELS TO LET THE LAST SECONDS RUN OUT SAFELY."},
    {"WHAT IS A TWO MINUTE DRILL?", {"A FAST OFFENSE LATE IN A HALF", "A WARM UP ROUTINE", "A PENALTY KILL", "A TIMEOUT RULE"},
     "THE OFFENSE HURRIES WITHOUT A HUDDLE TO SCORE BEFORE TIME RUNS OUT."},
    {"WHERE IS THE TRY SNAPPED FROM FOR A KICK?", {"THE 15 YARD LINE", "THE 2 YARD LINE", "THE 25 YARD LINE", "MIDFIELD"},
     "A KICKED TRY IS SNAPPED FROM FIFTEEN YARDS OUT."},
    {"WHERE IS A TWO POINT TRY SNAPPED FROM?", {"THE 2 YARD LINE", "THE 15 YARD LINE", "THE 10 YARD LINE", "THE 5 YARD LINE"},
     "THE OFFENSE HAS ONE PLAY FROM TWO YARDS OUT TO SCORE AGAIN."},
    {"HOW WIDE IS THE FIELD?", {"53 AND ONE THIRD YARDS", "50 YARDS", "60 YARDS", "45 YARDS"},
     "FROM SIDELINE TO SIDELINE THE FIELD IS 160 FEET."},
    {"WHAT SHAPE IS THE BALL?", {"A PROLATE SPHEROID", "A PERFECT SPHERE", "A DISC", "A CUBE"},
     "THE POINTED ENDS HELP THE BALL SPIRAL THROUGH THE AIR."},
    {"WHAT ARE THE BALL'S LACES FOR?", {"A BETTER GRIP", "HOLDING THE AIR IN", "DECORATION ONLY", "MARKING THE TEAM"},
     "THE PASSER'S FINGERS FIND THE LACES TO THROW A SPIRAL."},
    {"WHAT PROTECTS A PLAYER'S FACE?", {"THE FACE MASK", "THE MOUTHGUARD", "THE CHIN STRAP", "THE VISOR TAPE"},
     "THE BARS OF THE FACE MASK KEEP HANDS AND HELMETS AWAY."},
    {"WHAT IS IT ILLEGAL TO GRAB?", {"ANOTHER PLAYER'S FACE MASK", "THE BALL", "A PLAYER'S JERSEY TAIL", "THE CHAINS"},
     "PULLING A FACE MASK COSTS FIFTEEN YARDS."},
    {"WHAT DO SHOULDER PADS DO?", {"SPREAD THE FORCE OF A HIT", "KEEP THE PLAYER WARM", "HOLD THE NUMBERS", "CARRY THE RADIO"},
     "HARD SHELLS OVER FOAM TAKE THE SHOCK OF BLOCKS AND TACKLES."},
    {"WHAT DOES THE REFEREE'S YELLOW FLAG MEAN?", {"A FOUL WAS SEEN", "A TOUCHDOWN", "THE END OF A QUARTER", "A TIMEOUT"},
     "AN OFFICIAL THROWS HIS FLAG TO THE SPOT OF THE FOUL."},
    {"WHAT DOES A REFEREE'S BEAN BAG MARK?", {"A SPOT THAT IS NOT A FOUL", "A PENALTY", "A SCORE", "A BROKEN PLAY"},
     "BEAN BAGS MARK SPOTS SUCH AS A FUMBLE OR WHERE A KICK WAS CAUGHT."},
    {"WHAT DO BOTH ARMS RAISED STRAIGHT UP SIGNAL?", {"A SCORE", "A TIMEOUT", "A FALSE START", "A FIRST DOWN"},
     "AN OFFICIAL RAISES BOTH ARMS FOR A TOUCHDOWN, FIELD GOAL OR GOOD TRY."},
    {"WHAT IS A GOAL LINE STAND?", {"A DEFENSE HOLDING AT ITS OWN GOAL", "A KICK FROM THE END ZONE", "A TIMEOUT AT THE GOAL", "A FIELD GOAL BLOCK"},
     "THE DEFENSE HOLDS DOWN AFTER DOWN WITH ITS BACK TO THE GOAL LINE."},
    {"WHAT IS A PICK SIX?", {"AN INTERCEPTION RUN BACK FOR A SCORE", "SIX INTERCEPTIONS", "A SIX YARD PASS", "A SIXTH DOWN"},
     "THE DEFENSE CATCHES THE PASS AND RUNS IT ALL THE WAY BACK."},
    {"WHAT IS A HAIL MARY?", {"A LONG DESPERATE PASS TO THE END ZONE", "A SAFE SHORT PASS", "A SQUIB KICK", "A KNEEL DOWN"},
     "WITH NO TIME LEFT THE PASSER HEAVES THE BALL AMONG A CROWD OF RECEIVERS."},
    {"WHAT HAPPENS WHEN A GAME IS TIED AFTER FOUR QUARTERS?", {"OVERTIME IS PLAYED", "BOTH TEAMS LOSE", "THE HOME TEAM WINS", "A COIN DECIDES IT"},
     "AN EXTRA PERIOD SETTLES A TIE, STARTING WITH A NEW TOSS."},
    {"WHAT IS A SQUIB KICK?", {"A LOW BOUNCING KICKOFF", "A KICK THAT GOES BACKWARD", "A FIELD GOAL FAKE", "A PUNT BLOCKED"},
     "A LOW BOUNCING KICK IS HARD TO FIELD AND HARD TO RETURN FAR."},
    {"WHAT IS A COFFIN CORNER PUNT?", {"A PUNT OUT OF BOUNDS NEAR THE GOAL", "A PUNT INTO THE CROWD", "A BLOCKED PUNT", "A PUNT FROM THE END ZONE"},
     "PUNTING OUT NEAR THE GOAL LINE PINS THE RECEIVERS DEEP."},
    {"WHAT IS ENCROACHMENT?", {"A DEFENDER HITTING A LINEMAN TOO SOON", "A RUNNER STEPPING OUT", "A KICK TOUCHING A PLAYER", "A LATE TIMEOUT"},
     "A DEFENDER IN THE NEUTRAL ZONE WHO TOUCHES AN OPPONENT COSTS FIVE YARDS."},
    {"WHAT IS INTENTIONAL GROUNDING?", {"THROWING IT AWAY TO AVOID A SACK", "SPIKING IN THE END ZONE", "A FUMBLE ON PURPOSE", "KICKING A LOOSE BALL"},
     "A PASSER UNDER PRESSURE MAY NOT THROW WHERE NO RECEIVER IS."},
    {"WHAT IS ROUGHING THE PASSER?", {"A LATE HIT ON THE QUARTERBACK", "A SACK", "A BLOCKED PASS", "A TIPPED BALL"},
     "HITTING THE PASSER AFTER THE BALL HAS GONE COSTS FIFTEEN YARDS."},
    {"WHAT IS A CLIP?", {"A BLOCK FROM BEHIND BELOW THE WAIST", "A SHORT PASS", "A KICK OFF THE POST", "A FAST SNAP"},
     "BLOCKING SOMEONE WHO CANNOT SEE IT COMING IS A PERSONAL FOUL."},
    {"WHAT IS A FACE MASK FLAG IN YARDS?", {"FIFTEEN", "FIVE", "TEN", "TWENTY"},
     "GRABBING AND TWISTING A FACE MASK IS A FIFTEEN YARD FOUL."},
    {"WHAT IS THE RED ZONE?", {"INSIDE THE OPPONENT'S 20 YARD LINE", "THE BENCH AREA", "THE LAST MINUTE", "THE DEFENSE'S END ZONE"},
     "INSIDE THE 20 A DRIVE SHOULD END IN POINTS."},
    {"WHAT IS A NICKEL DEFENSE?", {"FIVE DEFENSIVE BACKS", "FIVE LINEBACKERS", "FIVE LINEMEN", "FIVE SAFETIES ONLY"},
     "A FIFTH DEFENSIVE BACK COMES IN AGAINST MORE RECEIVERS."},
    {"WHAT IS A DIME DEFENSE?", {"SIX DEFENSIVE BACKS", "TEN MEN ON THE LINE", "TWO LINEBACKERS ONLY", "ONE SAFETY"},
     "AGAINST AN OBVIOUS PASS THE DEFENSE PUTS IN A SIXTH BACK."},
    {"WHAT IS A SPIKE?", {"THROWING IT DOWN TO STOP THE CLOCK", "A HARD TACKLE", "A BLOCKED KICK", "A LONG SNAP"},
     "SPIKING RIGHT AFTER THE SNAP STOPS THE CLOCK AT THE COST OF A DOWN."},
    {"WHAT IS THE SECONDARY?", {"THE CORNERBACKS AND SAFETIES", "THE SECOND STRING", "THE BACKUP KICKERS", "THE OFFENSIVE LINE"},
     "THE DEFENSIVE BACKS BEHIND THE LINEBACKERS MAKE UP THE SECONDARY."},
    {"WHAT ARE THE TRENCHES?", {"THE LINE OF SCRIMMAGE BATTLE", "THE END ZONE CORNERS", "THE SIDELINE BENCH", "THE TUNNEL"},
     "THE LINEMEN FIGHT FOR EVERY INCH WHERE THE PLAY STARTS."},
    {"WHAT IS A SLANT ROUTE?", {"A QUICK ANGLE ACROSS THE MIDDLE", "A DEEP RUN DOWN THE SIDELINE", "A STOP AND TURN", "A ROUTE BEHIND THE LINE"},
     "THE RECEIVER CUTS INSIDE AFTER A FEW STEPS FOR A QUICK THROW."},
    {"WHAT IS A FLY ROUTE?", {"STRAIGHT DOWNFIELD AT FULL SPEED", "A SHORT HOOK", "A ROUTE TO THE FLAT", "A BLOCK THEN A CATCH"},
     "THE RECEIVER RUNS DEEP TO BEAT HIS DEFENDER FOR A LONG PASS."},
    {"WHO OVERSEES THE GAME ON THE FIELD?", {"THE REFEREE", "THE HEAD COACH", "THE CAPTAIN", "THE CHAIN CREW"},
     "THE REFEREE LEADS THE OFFICIALS AND ANNOUNCES THE PENALTIES."},
    {"WHAT IS A TOUCHDOWN?", {"THE BALL TAKEN OVER THE GOAL LINE", "A KICK THROUGH THE UPRIGHTS", "A TACKLE IN THE END ZONE", "A PUNT THAT ROLLS DEAD"},
     "THE BALL NEEDS ONLY TO BREAK THE PLANE OF THE GOAL LINE IN A PLAYER'S HANDS."},
    {"HOW LONG IS HALF TIME COMPARED WITH A BREAK BETWEEN QUARTERS?", {"LONGER", "SHORTER", "THE SAME", "THERE IS NO HALF TIME"},
     "TEAMS LEAVE THE FIELD AT HALF TIME; BETWEEN QUARTERS THEY ONLY CHANGE ENDS."},
    {"WHAT DO TEAMS DO BETWEEN THE FIRST AND SECOND QUARTER?", {"CHANGE ENDS", "KICK OFF AGAIN", "SWAP THE BALL", "TAKE A TIMEOUT"},
     "THE TEAMS SWAP GOALS SO THAT NEITHER KEEPS THE WIND ALL HALF."},
    {"WHAT IS A RETURNER'S JOB?", {"CATCHING KICKS AND RUNNING THEM BACK", "HOLDING FOR KICKS", "SNAPPING FOR PUNTS", "CALLING TIMEOUTS"},
     "A GOOD RETURN GIVES THE OFFENSE A SHORT FIELD."},
    {"WHO MAY RECOVER A FUMBLE?", {"EITHER TEAM", "ONLY THE OFFENSE", "ONLY THE DEFENSE", "ONLY THE PASSER"},
     "A LOOSE BALL BELONGS TO WHOEVER SECURES IT FIRST."},
    {"WHAT IS A TWO POINT CONVERSION PLAY?", {"A RUN OR PASS ON THE TRY", "A FIELD GOAL FROM 40", "TWO KICKS IN A ROW", "A SAFETY ON A KICK"},
     "INSTEAD OF KICKING, THE OFFENSE TRIES TO SCORE AGAIN FROM CLOSE RANGE."},
};

// Spells 0 to 9 and gives digits for the rest, negative numbers included, so 3 is THREE and 12
// stays 12. The counts used by worked go no higher than five and so come out as words in the
// question, while its answers are digits made with std::to_string.
std::string countword(int n)
{
    static const char* const words[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};
    return n >= 0 && n < 10 ? words[n] : std::to_string(n);
}

// The first three of a set of wrong answers; the builder stops when there are fewer.
template <typename T>
std::vector<T> threeof(const std::set<T>& wrong)
{
    // A set can run short because it drops equal values: one touchdown and one field goal make 10
    // points, and the wrong scores 9, 9, 13, 9 and 12 shrink to just three. The line after this
    // check depends on MK_fail not returning, as std::next by 3 would run past the end of a
    // shorter set.
    if (wrong.size() < 3)
        MK_fail("questions.dat: a worked question has too few wrong answers");
    // A std::set is in ascending order, so these are the three smallest and not a chance pick, and
    // the same tables give the same choices on every build. Numbers sort by value but strings by
    // character: MIDFIELD comes before OPPONENT'S, that before OWN, and FIRST AND 10 before FIRST
    // AND 6.
    return std::vector<T>(wrong.begin(), std::next(wrong.begin(), 3));
}

// Takes yards from the team's own goal line, 0 to 100, and names the spot: 32 is OWN 32, 50 is
// MIDFIELD, and 53 is OPPONENT'S 47, since the count runs down again past the middle. Each number
// in that range has its own name, so two different spots cannot give equal answers.
std::string yardline(int fromown)
{
    if (fromown == 50)
        return "MIDFIELD";
    if (fromown < 50)
        return "OWN " + std::to_string(fromown);
    return "OPPONENT'S " + std::to_string(100 - fromown);
}

// Worked examples: touchdowns with kicked tries and field goals (the score), a gain from a yard
// line (where the ball is), a gain on first and ten (the next down), a field goal's length.
std::vector<Question> worked()
{
    // The groups are 20 scores with field goals, 9 with safeties, 30 gains, 27 downs and 8 kicks,
    // 94 together. They are added in that order and MK_questions cuts from the end, so the kicks
    // are the first to go when there are more questions than needed.
    std::vector<Question> out;
    for (int td = 1; td <= 4; td++)
        for (int fg = 1; fg <= 5; fg++) {
            int points = 7 * td + 3 * fg;
            // The choices are the tries forgotten, field goals counted as two, then three more,
            // one less and two more. Two touchdowns and three field goals make 14 + 9 = 23; the
            // set in order is 20, 21, 22, 25 and 26, and the first three are used.
            std::set<int> wrong = {6 * td + 3 * fg, 7 * td + 2 * fg, points + 3, points - 1, points + 2};
            // With at least one touchdown and one field goal none of the five equals the right
            // score. The erase keeps that true if the loops or the formulas change, as a right
            // score among the wrong ones would give two answers alike.
            wrong.erase(points);
            std::vector<int> picks = threeof(wrong);
            out.push_back({"A TEAM SCORES " + countword(td) + (td == 1 ? " TOUCHDOWN" : " TOUCHDOWNS") +
                               ", EACH WITH A KICKED TRY, AND " + countword(fg) +
                               (fg == 1 ? " FIELD GOAL" : " FIELD GOALS") + ". HOW MANY POINTS?",
                           {std::to_string(points), std::to_string(picks[0]), std::to_string(picks[1]),
                            std::to_string(picks[2])},
                           "SEVEN FOR EACH TOUCHDOWN AND TRY, THREE FOR EACH FIELD GOAL: " +
                               std::to_string(points) + "."});
        }
    for (int td = 1; td <= 3; td++)
        for (int safety = 1; safety <= 3; safety++) {
            int points = 6 * td + 2 * safety;
            // The slips are seven for a touchdown and three for a safety, then one more, two fewer
            // and four more. One touchdown with one safety is the tightest case: 8 points against
            // 9, 9, 9, 6 and 12, which leaves just the three that threeof needs.
            std::set<int> wrong = {7 * td + 2 * safety, 6 * td + 3 * safety, points + 1, points - 2, points + 4};
            wrong.erase(points);
            std::vector<int> picks = threeof(wrong);
            out.push_back({"A TEAM SCORES " + countword(td) + (td == 1 ? " TOUCHDOWN" : " TOUCHDOWNS") +
                               " WITH NO TRIES GOOD AND " + countword(safety) +
                               (safety == 1 ? " SAFETY" : " SAFETIES") + ". HOW MANY POINTS?",
                           {std::to_string(points), std::to_string(picks[0]), std::to_string(picks[1]),
                            std::to_string(picks[2])},
                           "SIX FOR EACH TOUCHDOWN AND TWO FOR EACH SAFETY: " + std::to_string(points) + "."});
        }
    for (int start : {20, 25, 30, 35, 40})
        for (int gain : {12, 18, 27, 33, 41, 46}) {
            int at = start + gain;
            // No spot on or past the far goal line is asked about. The largest sum is 40 + 46 =
            // 86, so the five starts and six gains give all 30 questions; the test matters once a
            // longer gain is added.
            if (at >= 100)
                continue;
            // Five yards short, ten too many, the same number on the wrong half, the gain taken
            // for the spot, and five too many. From the 20 a gain of 12 ends at OWN 32; the set
            // holds OWN 27, OWN 42, OPPONENT'S 32, OWN 12 and OWN 37, and string order picks
            // OPPONENT'S 32, OWN 12 and OWN 27.
            std::set<std::string> wrong = {yardline(at - 5), yardline(at + 10), yardline(100 - at), yardline(gain),
                                           yardline(at + 5)};
            // At the 50 the mirrored spot would be the right answer itself, and this takes it out.
            // The spots at - 5, at + 5 and at + 10 differ from each other and from at, so three
            // wrong answers remain in any case.
            wrong.erase(yardline(at));
            std::vector<std::string> picks = threeof(wrong);
            // yardline already says OWN or OPPONENT'S, so the explanation only puts ITS or THE in
            // front: ITS OWN 32 YARD LINE, but THE OPPONENT'S 47 YARD LINE. Midfield takes
            // neither.
            out.push_back({"FROM ITS OWN " + std::to_string(start) + " YARD LINE A TEAM GAINS " +
                               std::to_string(gain) + " YARDS. WHERE IS THE BALL?",
                           {yardline(at), picks[0], picks[1], picks[2]},
                           std::to_string(start) + " PLUS " + std::to_string(gain) + " IS " + std::to_string(at) +
                               " YARDS FROM ITS OWN GOAL: " +
                               (at == 50 ? std::string("MIDFIELD.")
                                         : (at < 50 ? "ITS " : "THE ") + yardline(at) + " YARD LINE.")});
        }
    for (int down = 1; down <= 3; down++)
        for (int gain = 1; gain <= 9; gain++) {
            // Indexed from zero while down counts from one: downs[down - 1] is the play being run
            // and downs[down] the one after it. That is why the loop stops at 3, as index 4 would
            // lie outside the array.
            static const char* const downs[] = {"FIRST", "SECOND", "THIRD", "FOURTH"};
            // Gains stop at 9, so togo runs from 9 down to 1. A gain of ten would earn a new
            // series, and the rule of one more down used for the answer would no longer hold.
            int togo = 10 - gain;
            auto line = [&](int d, int yards) { return std::string(downs[d]) + " AND " + std::to_string(yards); };
            // The down left as it was, the yards gained instead of those left, one yard too many,
            // one down too far, and a new series. After third down the choice one down too far
            // would be a fifth, which has no name in downs, so index 0 is used.
            std::set<std::string> wrong = {line(down - 1, togo), line(down, gain), line(down, togo + 1),
                                           line(down < 3 ? down + 1 : 0, togo), line(0, 10)};
            // A gain of 5 leaves 5, so the choice with the yards gained equals the right answer
            // and goes out here. For a gain of 4 on first down the answer is SECOND AND 6, and
            // string order picks FIRST AND 10, FIRST AND 6 and SECOND AND 4.
            wrong.erase(line(down, togo));
            std::vector<std::string> picks = threeof(wrong);
            out.push_back({"ON " + std::string(downs[down - 1]) + " AND 10 A RUNNER GAINS " + std::to_string(gain) +
                               (gain == 1 ? " YARD" : " YARDS") + ". WHAT COMES NEXT?",
                           {line(down, togo), picks[0], picks[1], picks[2]},
                           "THE DOWN GOES UP BY ONE AND " + std::to_string(togo) + " YARDS ARE LEFT TO GAIN."});
        }
    for (int spot = 5; spot <= 40; spot += 5) {
        int length = spot + 17;
        // These leave out the end zone, the holder's distance or both, or add ten too many. They
        // differ from each other and from spot + 17 whatever the spot, so nothing has to be
        // erased. From the 20 the right length is 37 and the picks are 20, 27 and 30.
        std::set<int> wrong = {spot + 7, spot + 10, spot, spot + 27};
        std::vector<int> picks = threeof(wrong);
        out.push_back({"THE LINE OF SCRIMMAGE IS THE OPPONENT'S " + std::to_string(spot) +
                           ". HOW LONG IS THE FIELD GOAL TRY?",
                       {std::to_string(length) + " YARDS", std::to_string(picks[0]) + " YARDS",
                        std::to_string(picks[1]) + " YARDS", std::to_string(picks[2]) + " YARDS"},
                       "ADD SEVEN YARDS FOR THE HOLDER AND TEN FOR THE END ZONE: " + std::to_string(length) +
                           " YARDS."});
    }
    return out;
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    // Shifts the value out low byte first, so the file comes out the same whatever the byte order
    // of the machine that builds it.
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(value >> (8 * i)));
}

void puttext(std::vector<uint8_t>& out, const std::string& text, bool terminated)
{
    // The length counts the characters alone, so a reader has to step over one more byte after a
    // terminated text. ABC with its zero becomes 3 0 0 0 A B C 0, eight bytes.
    put32(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    if (terminated)
        out.push_back(0);
}

}  // namespace

void MK_questions(const MkContext& context)
{
    // The work goes in one pass: gather, cut to size, check and pack each question, then put the
    // header and offset table in front. The constant list is copied, whereas the worked questions
    // can be moved, as their vector is a temporary that ends with the loop.
    std::vector<Question> all(std::begin(written), std::end(written));
    for (Question& q : worked())
        all.push_back(std::move(q));
    // Has to come before the resize, which would otherwise fill up a short list with empty
    // questions.
    if (all.size() < QUESTIONCOUNT)
        MK_fail("questions.dat: only " + std::to_string(all.size()) + " questions");
    // Drops from the end, where the kicks of worked stand: of the 202 questions those from the
    // opponent's 35 and 40 are cut. What is cut here does not go through the checks below.
    all.resize(QUESTIONCOUNT);

    std::set<std::string> seen;
    std::vector<uint8_t> records;
    // Where each question begins within records, not within the entry. The loop after the header
    // turns these into offsets, once the size of the table is known.
    std::vector<uint32_t> starts;
    for (size_t q = 0; q < all.size(); q++) {
        const Question& question = all[q];
        if (!seen.insert(question.text).second)
            MK_fail("questions.dat: question asked twice: " + question.text);
        // A set keeps equal strings once, so fewer than four in it means a repeat. With two
        // answers alike a player could pick the right words at a place that does not count.
        std::set<std::string> answers(question.answers.begin(), question.answers.end());
        if (answers.size() != question.answers.size())
            MK_fail("questions.dat: two answers alike in: " + question.text);
        // The limit holds for wrong answers as well as the right one and is counted in bytes;
        // lengths of 1 and 37 still pass.
        for (const std::string& a : question.answers)
            if (a.empty() || a.size() > 37)
                MK_fail("questions.dat: answer too long or empty in: " + question.text);
        // The right answer moves through the four places, skipping along so no pattern shows.
        uint32_t correct = uint32_t((q * 3 + q / 4) % 4);
        // In any block of four questions 3q runs through all the remainders, so each place comes
        // up once, and q / 4 shifts the start by one for the next block: correct is 0 3 2 1, then
        // 1 0 3 2. Over 200 questions each place is right 50 times.
        std::array<std::string, 4> shown = question.answers;
        // std::rotate brings the element at its second argument to the front, so a shift of 4 -
        // correct puts index 0 at place correct. For correct = 1 the shift is 3 and A B C D
        // becomes D A B C. For correct = 0 the remainder makes the shift 0 and the order stays.
        std::rotate(shown.begin(), shown.begin() + (4 - correct) % 4, shown.end());
        // Looks at the rotated array itself, because a slip in the shift would otherwise go into
        // the file unnoticed, with a record that names a wrong answer as the right one.
        if (shown[correct] != question.answers[0] || correct + 1 < 1 || correct + 1 > 4)
            MK_fail("questions.dat: the right answer is misplaced in: " + question.text);

        // Has to be noted before the record's first byte is added. A record takes 34 bytes for its
        // two numbers, six lengths and two zeros, plus the characters; the first one comes to 149,
        // which is the start of the second.
        starts.push_back(uint32_t(records.size()));
        // One question, four answers and one explanation. A change to the number of answers has to
        // change this 6, the 4s that choose and rotate the place, and the size of the arrays
        // together.
        put32(records, 6);
        put32(records, correct + 1);
        puttext(records, question.text, true);
        for (const std::string& a : shown)
            puttext(records, a, false);
        puttext(records, question.why, true);
    }

    // Four letters, a four-byte count and the zero byte make up the nine header bytes, so the
    // words of the table do not lie on multiples of four.
    std::vector<uint8_t> entry = {'T', 'R', 'I', 'V'};
    put32(entry, uint32_t(all.size()));
    entry.push_back(0);
    // Taken from the bytes written so far, so the offsets follow along if the header changes. The
    // records then start at 9 + 4 * 200 = 809.
    const uint32_t table = uint32_t(entry.size());
    const uint32_t base = table + 4 * uint32_t(all.size());
    for (size_t q = 0; q < all.size(); q++) {
        uint32_t word = table + 4 * uint32_t(q);
        // A reader adds the offset to the position it has reached after reading the word. Question
        // 0 has its word at 9 and gets 809 - 13 = 796; question 1, with its word at 13 and its
        // start at 149, gets 958 - 17 = 941. The last word ends at base, so the unsigned
        // subtraction does not go below zero.
        put32(entry, base + starts[q] - (word + 4));
    }
    entry.insert(entry.end(), records.begin(), records.end());
    // The entry is the only one in its archive. Nothing is put between programdir and the name, so
    // programdir has to end with its own separator.
    MK_writefile(context.programdir + "questions.dat", MKARC_build({{entry, false}}, 1));
}
