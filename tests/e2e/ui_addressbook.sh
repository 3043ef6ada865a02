#!/usr/bin/env bash
# The address book in edit mode (screenrig --screen addressbook), one run per change so that each
# run reads the book back from the settings slot the last one wrote at its end: an empty book shows
# only NEW ENTRY; an INTERNET entry is made (its dialog shows "ADDRESS" and a disabled DEVICES row),
# then a LOCAL NETWORK and a MODEM/SERIAL one (DEVICES enabled); the first is renamed and keeps its
# place; the second is deleted; the book is filled to eight entries and NEW ENTRY goes. The frame
# of the rows shows them legibly. Last, the connect screen's pick dialog fills its fields from two
# entries.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"
export TOLVAR_SAVEDIR="$dir/save"
mkdir -p "$TOLVAR_SAVEDIR"

# run NAME STEP...: the steps once the rows show, then (once the rows have changed) back to the hub
# and its EXIT row.
run() {
    local name=$1
    shift
    python3 "$here/uitest/padscript.py" 0 await:ROWS step:300 "$@" await:ROWS back down down down confirm \
        >"$dir/$name.script" || fail "no script for $name"
    mkdir -p "$dir/$name"
    timeout 120 "$rig" --headless --screen addressbook --data "$data" --seed 1 --input "$dir/$name.script" \
        --frames "$dir/$name" --frame-select 100000 >"$dir/$name.txt" 2>"$dir/$name.err" ||
        { cat "$dir/$name.err"; fail "the $name run failed"; }
}
has() { grep -qxF "UITEST $2" "$dir/$1.txt" || { cat "$dir/$1.txt"; fail "$1: no line '$2'"; }; }
lastrows() { [ "$(grep '^UITEST ROWS' "$dir/$1.txt" | tail -1)" = "UITEST ROWS $2" ] || { cat "$dir/$1.txt"; fail "$1: the rows end as '$(grep '^UITEST ROWS' "$dir/$1.txt" | tail -1)', not '$2'"; }; }
# NEW ENTRY: a name, the type by the value pop-up (downs from LOCAL NETWORK), then to SAVE.
make() {
    local name=$1 type=$2 entry=$3 row=$4 downs=()
    for ((i = 0; i < row; i++)); do downs+=(down); done
    local pick=()
    for ((i = 0; i < type; i++)); do pick+=(down); done
    local devices=()
    [ "$type" -eq 2 ] && devices=(down)
    run "$name" "${downs[@]}" confirm "await:EDIT " confirm "type:$name" down confirm "${pick[@]}" confirm "${devices[@]}" \
        down confirm "type:$entry" down confirm type:ANA down confirm type:PASS1 down confirm
}

make HOME 1 127.0.0.1 0
has HOME "ROWS 1 NEW ENTRY"
has HOME "EDIT ADDRESS DEVICES OFF"
lastrows HOME "2 HOME (INTERNET)|NEW ENTRY"

make LANGAME 0 MY.GAME 1
has LANGAME "ROWS 2 HOME (INTERNET)|NEW ENTRY"
lastrows LANGAME "3 HOME (INTERNET)|LANGAME (LOCAL NETWORK)|NEW ENTRY"

make DIAL 2 5551234 2
has DIAL "EDIT PHONE # DEVICES ON"
lastrows DIAL "4 HOME (INTERNET)|LANGAME (LOCAL NETWORK)|DIAL (MODEM/SERIAL)|NEW ENTRY"

# The first entry renamed: NAME, then past TYPE, ADDRESS, PLAYER and PASSWORD to SAVE.
run rename confirm "await:EDIT " confirm type:HOUSE down down down down down confirm
lastrows rename "4 HOUSE (INTERNET)|LANGAME (LOCAL NETWORK)|DIAL (MODEM/SERIAL)|NEW ENTRY"

# The second deleted: DELETE is one below SAVE.
run delete down confirm "await:EDIT " down down down down down down confirm
lastrows delete "3 HOUSE (INTERNET)|DIAL (MODEM/SERIAL)|NEW ENTRY"

# The rows' frame: white letters on each of the three rows, none below them.
n=$(grep '^UITEST SHOT' "$dir/delete.txt" | tail -1 | cut -d' ' -f3)
python3 - "$here" "$(printf '%s/delete/shot-%03d.png' "$dir" "$n")" <<'PY' || fail "the rows are not legible"
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
_, _, rows = load(sys.argv[2])
def ink(row):
    top = 104 + 30 * row
    return sum(1 for y in range(top + 4, top + 20) for x in range(230, 510) if min(rows[y][3 * x:3 * x + 3]) > 200)
counts = [ink(r) for r in range(4)]
assert all(c > 60 for c in counts[:3]) and counts[3] == 0, counts
PY

# Filled to eight: NEW ENTRY goes.
for n in 4 5 6 7 8 9; do
    make "E$n" 0 GAME$n $((n - 2))
done
lastrows E9 "8 HOUSE (INTERNET)|DIAL (MODEM/SERIAL)|E4 (LOCAL NETWORK)|E5 (LOCAL NETWORK)|E6 (LOCAL NETWORK)|E7 (LOCAL NETWORK)|E8 (LOCAL NETWORK)|E9 (LOCAL NETWORK)"
# Pick mode: the connect screen's ADDRESS BOOK row (row 7) lists the book; choosing an entry fills
# the screen's type, list value, entry text, name and password (FIELDS type|list|entry|name|password).
# HOUSE first, then (the cursor stays on the row) DIAL; back to the hub and its EXIT row. The connect
# screen runs on the real clock (it may open links), here twice real speed: a pad press is held 50 ms
# of that clock, and at four times (12 ms) a sanitizer build on a loaded machine once drew no frame
# while a press was down, so the cursor stopped short of the row.
python3 "$here/uitest/padscript.py" 0 "await:SCREEN RUN" step:600 down down down down down down down \
    confirm wait:600 confirm "await:FIELDS 1|" confirm wait:600 down confirm "await:FIELDS 2|" back down down down \
    confirm >"$dir/pick.script" || fail "no script for pick"
mkdir -p "$dir/pick"
timeout 120 "$rig" --headless --clockrate 2 --screen netconnect --data "$data" --seed 1 --input "$dir/pick.script" \
    --frames "$dir/pick" --frame-select 100000 >"$dir/pick.txt" 2>"$dir/pick.err" ||
    { cat "$dir/pick.txt" "$dir/pick.err"; fail "the pick run failed"; }
has pick "FIELDS 1|0|127.0.0.1|ANA|PASS1"
has pick "FIELDS 2|0|5551234|ANA|PASS1"
echo "address book made, renamed, deleted from, filled and picked from, read back on each run"
