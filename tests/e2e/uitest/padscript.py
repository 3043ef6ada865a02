"""Writes a screenrig input script from a list of steps, one step every 700 ms from a start time (each
press held 50 ms, shorter than the controls take to repeat a held direction). The network test
screens wait at an await step until they have printed a line holding its text, so a script need not
guess how long a start-up or a connection takes.
Devices: 0 keyboard, 1 mouse, 2 pad (button 1 confirms, 3 is back). Steps:
    confirm | back | up | down | left | right     the pad
    type:TEXT                                      keys for capitals, digits, blank and . (then Return)
    wait:MS                                        a pause
    await:TEXT                                     until a UITEST line holds TEXT (then a pause of
                                                   one step); TEXT may hold blanks
    step:MS                                        the time of each later pad step (keys: half,
                                                   from 120 to 300 ms)
    click:X,Y                                      the pointer woken by a small motion, sent to the
                                                   top-left corner, moved (half speed) to X, Y of the
                                                   640 x 480 screen and its left button clicked (held
                                                   300 ms: a loaded machine still sees it down)
Usage: padscript.py START STEP... > script"""
import sys

SCANCODES = {c: 2 + i for i, c in enumerate("1234567890")}
SCANCODES.update({c: code for c, code in zip("QWERTYUIOP", range(16, 26))})
SCANCODES.update({c: code for c, code in zip("ASDFGHJKL", range(30, 39))})
SCANCODES.update({c: code for c, code in zip("ZXCVBNM", range(44, 51))})
SCANCODES.update({" ": 57, ".": 52})
RETURN = 28


def main(argv):
    t = int(argv[1])
    gap, keygap = 700, 300
    out = ['device keyboard "Keyboard"', 'device mouse "Mouse"', 'device pad "Pad"']

    def pad(kind, a, b):
        nonlocal t
        if kind == "button":
            out.append(f"{t} button 2 {a} down")
            out.append(f"{t + 50} button 2 {a} up")
        else:
            out.append(f"{t} axis 2 {a} {b}")
            out.append(f"{t + 50} axis 2 {a} 0")
        t += gap

    def key(code):
        nonlocal t
        out.append(f"{t} key 0 {code} down")
        out.append(f"{t + keygap * 2 // 5} key 0 {code} up")
        t += keygap

    for step in argv[2:]:
        if step == "confirm":
            pad("button", 1, 0)
        elif step == "back":
            pad("button", 3, 0)
        elif step in ("up", "down"):
            pad("axis", "y", -32767 if step == "up" else 32767)
        elif step in ("left", "right"):
            pad("axis", "x", -32767 if step == "left" else 32767)
        elif step.startswith("type:"):
            for c in step[5:]:
                key(SCANCODES[c])
            key(RETURN)
            t += keygap
        elif step.startswith("wait:"):
            t += int(step[5:])
        elif step.startswith("await:"):
            out.append("# await " + step[6:])
            out.append(f"{t} hold")
            t += gap
        elif step.startswith("click:"):
            x, y = (int(v) for v in step[6:].split(","))
            out.append(f"{t} move 1 -120 -120")
            out.append(f"{t + 300} move 1 -3000 -3000")
            out.append(f"{t + 350} move 1 {2 * x} {2 * y}")
            out.append(f"{t + 600} button 1 0 down")
            out.append(f"{t + 900} button 1 0 up")
            t += 900 + gap
        elif step.startswith("step:"):
            gap = int(step[5:])
            keygap = min(300, max(120, gap // 2))
        else:
            raise SystemExit("padscript: unknown step " + step)
    print("\n".join(out))


if __name__ == "__main__":
    main(sys.argv)
