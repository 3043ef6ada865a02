#!/usr/bin/env bash
# Saved replays (screenrig --screen replayfile): a replay of a play in the snow at an open-air
# stadium is saved as a file of the save folder (--choice 1), with a copy whose recording starts past
# its ring and one cut short; a fresh run lists them on the front end's replay entry, refuses the two
# damaged ones, plays the good one in a match started for it and comes back to the list
# (--choice 2); a third run loads it into a running match at another stadium in fair weather, as the
# in-game menus would (--choice 3): the scene is the snowy one while the replay shows and the match's
# own again after, with the ground friction, stream 0 and its draw count, the turf wear and every
# region of the match's agreement check as before. Frames: the snow on the replayed field, the grass
# of the live match after. A fourth run (--choice 4) saves a match's own play, shows it, loads it and
# saves it again: the same 180,914 bytes, the same replay frame, the match as before.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"

mkdir -p "$dir/save" "$dir/play" "$dir/live"
run() {
    local name=$1
    shift
    TOLVAR_SAVEDIR="$dir/save" timeout 300 "$rig" --headless --screen replayfile --data "$data" --seed 1 "$@" \
        >"$dir/$name.out" 2>"$dir/$name.err" || { cat "$dir/$name.err"; fail "the $name run failed"; }
}
run make --choice 1
made=$(grep '^REPLAYFILE MADE ' "$dir/make.out") || { cat "$dir/make.out"; fail "no replay made"; }
grep -qxF "REPLAYFILE SAVED 0" "$dir/make.out" || { cat "$dir/make.out"; fail "the replay file was not saved"; }
# "REPLAYFILE MADE <stadium> <weather> surface=<entry> sky=<colour>": the scene the replay must show.
scene=${made#REPLAYFILE MADE }
[ "$(echo "$scene" | cut -d' ' -f2)" = 3 ] || fail "the replay is not played in the snow: $made"

# A copy cut short: listed without a description, and not loaded.
head -c 1000 "$dir/save/RIG SNOW PLAY.IRS0" >"$dir/save/RIG SHORT PLAY.IRS0"

run play --choice 2 --input "$here/uitest/replayfile.script" --frames "$dir/play"
out="$dir/play.out"
[ "$(grep -c '^REPLAYFILE LIST .* "RIG SNOW PLAY" ".* V .* Q2 T205"$' "$out")" = 2 ] || { cat "$out"; fail "the replay file is not listed with its description before and after"; }
grep -qxF 'REPLAYFILE TRIED "RIG BAD START" picked=1 shown=0' "$out" || { cat "$out"; fail "a replay starting past its ring was not refused at playback"; }
grep -qxF 'REPLAYFILE TRIED "RIG SHORT PLAY" picked=0 shown=0' "$out" || { cat "$out"; fail "a file cut short was loaded"; }
grep -qE '^REPLAYFILE LIST [0-9]+ "RIG SHORT PLAY" ""$' "$out" || { cat "$out"; fail "a file cut short was described"; }
grep -qxF "REPLAYFILE PICKED 11" "$out" || { cat "$out"; fail "picking the file did not ask for its playback"; }
grep -qxF "REPLAYFILE SCENE $scene snow=1 stadiumobject=1" "$out" || { cat "$out"; fail "the replay from the front end does not show its own scene ($scene)"; }
grep -qxF "REPLAYFILE RETURNED 0" "$out" || { cat "$out"; fail "the replay did not return to the front end"; }

run live --choice 3 --input "$here/uitest/replayfile.script" --frames "$dir/live"
out="$dir/live.out"
live=$(grep '^REPLAYFILE LIVE ' "$out") || { cat "$out"; fail "the match never loaded the replay"; }
wear=$(echo "$live" | sed -n 's/.* wear=\([0-9]*\),.*/\1/p')
[ "${wear:-0}" -gt 0 ] || fail "the live match tore no turf to keep: $live"
grep -qxF "REPLAYFILE SCENE $scene snow=1 stadiumobject=1" "$out" || { cat "$out"; fail "the replay in the match does not show its own scene ($scene)"; }
[ "${live#REPLAYFILE LIVE }" != "$scene" ] || fail "the live match already had the replay's scene"
grep -qxF "REPLAYFILE SHOWN 1" "$out" || { cat "$out"; fail "the replay was not shown in the match"; }
grep -qxF "REPLAYFILE BACK ${live#REPLAYFILE LIVE } changed=0" "$out" || { cat "$out" "$dir/live.err"; fail "the match did not get its scene and state back"; }

# A match's own play saved, shown from its buffer, loaded from the save and shown again, then saved
# once more (--choice 4): the same bytes each time and the same frame from the loaded item.
mkdir -p "$dir/trip"
run trip --choice 4 --input "$here/uitest/replayroundtrip.script" --frames "$dir/trip"
out="$dir/trip.out"
grep -qxE 'REPLAYFILE ROUNDTRIP SAVED 1 size=180914 last=([0-9a-f]{4}) kindhigh=\1' "$out" || { cat "$out"; fail "the saved item is not 180,914 bytes ending in the high half of the kind word"; }
grep -qxF 'REPLAYFILE ROUNDTRIP SHOWN 1 loaded=1 again=1 identical=1' "$out" || { cat "$out" "$dir/trip.err"; fail "the loaded replay or the second save differs from the first save"; }
before=$(sed -n 's/^REPLAYFILE ROUNDTRIP BEFORE //p' "$out")
[ -n "$before" ] && grep -qxF "REPLAYFILE ROUNDTRIP AFTER $before changed=0" "$out" || { cat "$out"; fail "the match is not as it was after the round trip"; }
[ -f "$dir/trip/shot-000.png" ] && [ -f "$dir/trip/shot-001.png" ] || fail "no frames of the two showings"
# The replayed field and figures, score bar and help: the same pixels from the saved item as from the
# live buffer (the stands' sponsor board above row 90 starts over when the scene is made again).
python3 - "$here" "$dir/trip" <<'PY' || fail "the loaded replay's frame differs from the live buffer's"
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
w, h, live = load(sys.argv[2] + "/shot-000.png")
_, _, loaded = load(sys.argv[2] + "/shot-001.png")
differ = sum(1 for y in list(range(0, 60)) + list(range(90, h)) for x in range(w)
             if live[y][3 * x:3 * x + 3] != loaded[y][3 * x:3 * x + 3])
assert differ == 0, (differ, "pixels differ")
PY

python3 - "$here" "$dir" <<'PY' || fail "the replay frames are wrong"
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
d = sys.argv[2]
def field(path, top, bottom):
    _, _, rows = load(path)
    px = [tuple(rows[y][3 * x:3 * x + 3]) for y in range(top, bottom, 5) for x in range(300, 636, 5)]
    snow = sum(1 for r, g, b in px if min(r, g, b) > 170)
    grass = sum(1 for r, g, b in px if g > r + 30 and g > b + 30)
    return snow / len(px), grass / len(px)
# The replay camera looks down on the field between the score bar and the help box; the live
# match's camera sees the stands above the field.
for shot in (d + "/play/shot-000.png", d + "/live/shot-001.png"):
    snow, grass = field(shot, 110, 300)
    assert snow > 0.5 and grass < 0.05, (shot, "no snow on the replayed field", snow, grass)
for shot in (d + "/live/shot-000.png", d + "/live/shot-002.png"):
    snow, grass = field(shot, 300, 475)
    assert grass > 0.3 and snow < 0.2, (shot, "the live field is not grass", snow, grass)
PY
echo "the saved replay showed its snowy stadium from the front end and in a match, and the match came back; a match's own play saved, loaded and saved again kept its bytes and its frames"
