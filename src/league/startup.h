// League services that the program starts and stops: custom teams, user profiles, the settings file.
#pragma once

void initcustomteams();
void freecustomteams();
void PROF_init();
void PROF_shutdown();
void SAVE_loadsettings();
void SAVE_savesettings();
