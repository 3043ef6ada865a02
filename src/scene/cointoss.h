// The coin toss before the kickoff: a mode function of its own between the intro and the first play.
#pragma once

void cointossframe();
