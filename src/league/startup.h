// League services that the program starts and stops: custom teams and user profiles.
#pragma once

void initcustomteams();
void freecustomteams();
void PROF_init();
void PROF_shutdown();
