// The process entry: reads the command line and hands over to the application shell.
#include "engine/app.h"
#include "engine/debug.h"
#include "engine/launch.h"
#include "engine/trace.h"
#include "game/programmain.h"
#include "platform/sounddevice.h"

#include <cstdio>
#include <string>

// main prints this to stderr below the parser's error message. An option added to the command line
// needs its text here by hand, as nothing ties the two together.
static const char usage[] =
    "usage: tolvar [--headless] [--demo] [--data DIR] [--seed N] [--input FILE] [--wav FILE] [--nosound]\n"
    "              [--verbose] [--frames DIR] [--frame-select LIST] [--trace FILE] [--backend d3d]\n"
    "              [--traditional] [--trace-players] [--force-play SLOT[m]] [--force-spot YARD]\n"
    "  --headless   no window; the sound plays on a silent virtual device\n"
    "  --demo       plays a computer-against-computer demo match\n"
    "  --data DIR   the folder holding the game's data set\n"
    "  --input FILE replays the input devices from a script (see README.md)\n"
    "  --seed N     fixes the random streams, so a run repeats exactly\n"
    "  --wav FILE   writes the sound as played to a WAV file (on the virtual device)\n"
    "  --nosound    opens no sound device\n"
    "  --verbose    prints each start-up and shutdown step\n"
    "  --frames DIR writes the selected frames as DIR/frame-NNNNNN.png (N counts the frames from 0)\n"
    "  --frame-select LIST\n"
    "               the frames --frames writes: N, A-B or A-, each with an optional /S for every\n"
    "               S-th frame, separated by commas (default 0-/300)\n"
    "  --trace FILE writes one line per presentation event (sound, score, period end ...) with its\n"
    "               match tick, display frame and, with --wav, WAV sample frame\n"
    "  --trace-players with --trace, adds a line a live tick for each player: his step, place,\n"
    "               run heading and speed, and block partner\n"
    "  --backend d3d draws through the second render back end instead of the accelerator's\n"
    "  --traditional with --input, the exhibition plays the traditional style (with the coin toss)\n"
    "               instead of the arcade style\n"
    "  --force-play SLOT[m] (to study one play) a computer offence calls the play in that slot of its\n"
    "               book on every down, m for the mirrored formation\n"
    "  --force-spot YARD (to study one play) every scrimmage play is snapped first and 10 from the\n"
    "               offence's own YARD line (1-99)\n";

// Set-up runs in a fixed order: options first, since the later steps read launchoptions, then the
// debug sink, the sound choice, the trace and the game routine, and last APP_main, whose result
// becomes the exit code.
int main(int argc, char** argv) {
    std::string error;
    // A command line that does not parse ends the process with code 2 before a sound device is
    // chosen or a trace file opened.
    if (!LAUNCH_parse(argc, argv, &error)) {
        std::fprintf(stderr, "tolvar: %s\n%s", error.c_str(), usage);
        return 2;
    }
    // The sink goes in ahead of the remaining steps so that their debug output already reaches
    // stderr.
    if (launchoptions.verbose) DBG_setsink(DBG_stderrsink);
    // Windowed runs play through SDL2; headless runs (and --wav) on the virtual device.
    const char* wav = launchoptions.wav.empty() ? nullptr : launchoptions.wav.c_str();
    // The order of the tests settles conflicts: --nosound wins over --wav and passes no path, so
    // no WAV file is asked for. --wav alone selects the virtual device even in a windowed run.
    if (launchoptions.nosound) PLAT_soundselect(PLAT_SOUND_NONE, nullptr);
    else if (launchoptions.headless || wav) PLAT_soundselect(PLAT_SOUND_VIRTUAL, wav);
    else PLAT_soundselect(PLAT_SOUND_AUTO, nullptr);
    std::string commandline = LAUNCH_commandline(argc, argv);
    // A trace that cannot be opened costs only a message; the run goes on without it.
    if (!launchoptions.trace.empty() && !TRACE_open(launchoptions.trace.c_str()))
        std::fprintf(stderr, "tolvar: cannot write %s, no trace is written\n", launchoptions.trace.c_str());
    // The routine must be registered before APP_main is entered, because that call returns only
    // with the final result.
    APP_setgameroutine(programmain);
    // The result is held in a local so that the trace can be closed after the application ends and
    // before the process returns.
    const int result = APP_main(commandline.c_str());
    TRACE_close();
    return result;
}
