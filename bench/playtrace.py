#!/usr/bin/env python3
# Sums up the plays of a trace written with --trace FILE --trace-players: for every designed run its
# hole, the hand-off (tick after the snap, the back's depth behind the line and his speed downfield)
# and the carrier's gain; for every dropback the nearest a defender came to the quarterback while he
# held the ball. With -v each play's line is printed (with its call), else only the totals. With -c, for
# every designed run that gains under 2 yards: the defender nearest the carrier when the run ended; each
# blocker who claimed him, with the ticks of the claim, the steps of it spent in a bout, the nearest
# approach and, there, how far the defender's facing was turned from him (beyond 886 no bout can start
# away from the line); and, on an outside run, the first tick the end lineman on the hole's side ran the
# seal (speed 0.6 on heading 3299 or 796).
# usage: bench/playtrace.py TRACE [-v] [-c]
import math
import re
import sys

ROW = re.compile(r"tick=(\d+) frame=\d+ (?:wav=\d+ )?player side=(\d) slot=(\d+) fpos=(\d+) step=(\d+) "
                 r"x=(-?\d+) y=(-?\d+) vx=(-?\d+) vy=(-?\d+) facing=(\d+) heading=(-?\d+) speed=(-?\d+) "
                 r".*?partner=(\S+) engage=(-?\d+) held=(-?\d+)"
                 r".*?( carrier)?$")
PLAY = re.compile(r"tick=(\d+) .* play flags=(0x[0-9a-f]+|0) hole=(\d+) holex=(-?\d+) surge=(\d+)(?: call=(-?\d+))?")
SNAP = re.compile(r"tick=(\d+) .* snap down=(-?\d+) togo=(-?\d+) side=(\d) x=(-?\d+) y=(-?\d+)")


def plays(lines):
    play = None
    for line in lines:
        m = SNAP.search(line)
        if m:
            if play:
                yield play
            play = {"tick": int(m[1]), "down": int(m[2]), "side": int(m[4]), "los": int(m[6]), "ticks": {}}
            continue
        m = PLAY.search(line)
        if m and play:
            play["flags"] = int(m[2], 16)
            play["hole"] = int(m[3])
            play["surge"] = int(m[5])
            play["call"] = int(m[6]) if m[6] else -1
            continue
        m = ROW.search(line)
        if m and play and "flags" in play:
            t = int(m[1]) - play["tick"]
            play["ticks"].setdefault(t, []).append(
                dict(side=int(m[2]), slot=int(m[3]), fpos=int(m[4]), step=int(m[5]), x=int(m[6]) / 16,
                     y=int(m[7]) / 16, vy=int(m[9]) / 256, facing=int(m[10]), heading=int(m[11]),
                     speed=int(m[12]), partner=m[13], engage=int(m[14]), carrier=bool(m[16])))
    if play:
        yield play


def folded(a):
    a &= 4095
    return 4095 - a if a > 2047 else a


def heading(dx, dy):
    return round(math.atan2(dx, dy) * 2048 / math.pi) & 4095


def claims(play, ticks, gain):
    """Prints who claimed the defender nearest the carrier at the end of a short designed run."""
    off, defence = play["side"], 1 - play["side"]
    rows = {t: {(r["side"], r["slot"]): r for r in play["ticks"][t]} for t in ticks}
    end = max(t for t in ticks if any(r["carrier"] and r["side"] == off for r in rows[t].values()))
    carrier = next(r for r in rows[end].values() if r["carrier"])
    nearest = min((r for r in rows[end].values() if r["side"] == defence),
                  key=lambda r: math.hypot(r["x"] - carrier["x"], r["y"] - carrier["y"]))
    print("short run tick %d call %d hole %d gain %.1f: nearest defender slot %d fpos %d at tick %d" %
          (play["tick"], play["call"], play["hole"], gain, nearest["slot"], nearest["fpos"], end))
    tag = "%d/%d" % (defence, nearest["slot"])
    seen = {}
    for t in ticks:
        if t > end:
            break
        d = rows[t].get((defence, nearest["slot"]))
        for r in rows[t].values():
            if r["side"] != off or r["partner"] != tag or not d:
                continue
            c = seen.setdefault(r["slot"], dict(fpos=r["fpos"], step=r["step"], first=t, last=t, steps=0, bout=0, near=None))
            c["last"] = t
            c["steps"] += 1
            c["bout"] += r["engage"] > 0
            dist = math.hypot(r["x"] - d["x"], r["y"] - d["y"])
            if c["near"] is None or dist < c["near"][0]:
                c["near"] = (dist, folded(d["facing"] - heading(r["x"] - d["x"], r["y"] - d["y"])))
    for slot, c in seen.items():
        print("  claimed by slot %d fpos %d step %d, ticks %d-%d: in a bout on %d of %d steps, nearest %.1f yd, "
              "facing off %d" % (slot, c["fpos"], c["step"], c["first"], c["last"], c["bout"], c["steps"], c["near"][0],
                                 c["near"][1]))
    if not seen:
        print("  never claimed")
    hole = play["hole"]
    if hole > 4 or hole == 0:
        end_fpos = 5 if hole % 2 else 9
        seal = [t for t in ticks if t <= end for r in play["ticks"][t] if r["side"] == off and r["fpos"] == end_fpos and
                r["step"] == 47 and r["heading"] in (3299, 796) and r["speed"] == 39321]
        print("  seal by fpos %d: %s" % (end_fpos, "tick %d" % seal[0] if seal else "never"))


def main():
    verbose = "-v" in sys.argv[2:]
    showclaims = "-c" in sys.argv[2:]
    runs = dropbacks = reached = 0
    rungain = 0.0
    shortruns = 0
    with open(sys.argv[1], errors="replace") as f:
        for play in plays(f):
            flags = play.get("flags", 0)
            if flags & 0x100 or not play["ticks"] or play["down"] < 1:
                continue
            off = play["side"]
            ticks = sorted(play["ticks"])
            los = play["los"] / 16
            qbslot = None
            for row in play["ticks"][ticks[0]]:
                if row["side"] == off and row["fpos"] == 0:
                    qbslot = row["slot"]
            if flags & 0x80 and not flags & 0x40 and play.get("hole", 10) < 10:  # a designed hand-off run, not a kneel
                handoff = None
                gain = None
                for t in ticks:
                    for row in play["ticks"][t]:
                        if row["carrier"] and row["side"] == off:
                            gain = row["y"] - los
                            if handoff is None and row["slot"] != qbslot:
                                handoff = (t, los - row["y"], row["vy"])
                if gain is None:
                    continue
                runs += 1
                rungain += gain
                shortruns += gain < 2
                if showclaims and gain < 2:
                    claims(play, ticks, gain)
                if verbose:
                    h = "none" if handoff is None else "tick %d depth %.1f vy %.2f" % handoff
                    print("run  tick %d call %d hole %d surge %d hand-off %s gain %.1f" %
                          (play["tick"], play["call"], play["hole"], play["surge"], h, gain))
            elif flags & 0x40:
                nearest = None
                for t in ticks:
                    rows = play["ticks"][t]
                    qb = [r for r in rows if r["side"] == off and r["slot"] == qbslot]
                    if not qb or not qb[0]["carrier"]:
                        if t > 10:
                            break
                        continue
                    for r in rows:
                        if r["side"] != off:
                            d = math.hypot(r["x"] - qb[0]["x"], r["y"] - qb[0]["y"])
                            nearest = d if nearest is None else min(nearest, d)
                if nearest is None:
                    continue
                dropbacks += 1
                reached += nearest < 1.5
                if verbose:
                    print("pass tick %d call %d nearest rusher %.1f yd" % (play["tick"], play["call"], nearest))
    print("designed runs %d, mean gain %.2f yd, under 2 yd %d" % (runs, rungain / runs if runs else 0, shortruns))
    print("dropbacks %d, a defender within 1.5 yd of the quarterback in %d" % (dropbacks, reached))


main()
