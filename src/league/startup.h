// League services that the program starts and stops: custom teams.
#pragma once

void initcustomteams();
void freecustomteams();
