// The data builder: writes every file the game reads, in the game's formats, with content of our
// own (a fictional league). Its output is deterministic: the same files on every build.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkContext {
    std::string programdir;  // files installed beside the program (archives, "rosters/")
    std::string discdir;     // the data disc: "TOLVAR00/<folder>/..." below it
};

// Writes a whole file, making its folders; stops the builder with a message on failure. The file
// takes its name only when the writer has finished (outputs.h).
void MK_writefile(const std::string& path, const std::vector<uint8_t>& data);
// Stops the builder with a message; nothing the run wrote takes its name.
[[noreturn]] void MK_fail(const std::string& message);

// The writers of each data family. Each is a program of its own (mkdata_<family>, made from
// mkdata.cpp and the writer's file; the list is in CMakeLists.txt), so that a build step runs one
// writer and reruns only when that program changes.
void MK_archives(const MkContext& context);
void MK_texttables(const MkContext& context);
void MK_textlib(const MkContext& context);
void MK_holding(const MkContext& context);
// "questions.dat": the trivia questions.
void MK_questions(const MkContext& context);
void MK_rosters(const MkContext& context);
void MK_playbooks(const MkContext& context);
void MK_sprites(const MkContext& context);
void MK_spritelib(const MkContext& context);
void MK_soundbanks(const MkContext& context);
void MK_speechclip(const MkContext& context);
void MK_fonts(const MkContext& context);
void MK_sponsors(const MkContext& context);
// "music.dat", the menu tracks and "songs.dat": the music, rendered by FluidSynth.
void MK_music(const MkContext& context);
void MK_commentary(const MkContext& context);
// "pixlib.dat": the 221 library pictures of the menus.
void MK_pixlib(const MkContext& context);
// "cinema/intro.wve": the title sequence; and the tests' one-frame movie and source frames.
void MK_movies(const MkContext& context);
// "portrait.dat": the players' portraits.
void MK_portraits(const MkContext& context);
void MK_smalllogos(const MkContext& context);
// "loaddata.dat", "ctpix.dat" and "stpix.dat": the loading screens, the coin toss's pictures and the
// match's status pictures.
void MK_loadscreens(const MkContext& context);
// "mouse1.dat": the four mouse pointer images.
void MK_mousepointer(const MkContext& context);
// "league.dat": the league's fixed schedule.
void MK_leaguedata(const MkContext& context);
