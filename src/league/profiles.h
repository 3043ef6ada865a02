// User profiles: the custom plays and saved play order that a user's profile brings to his team's
// playbooks.
#pragma once

// Called when a playbook becomes ready: installs the profile of the team (game team 0 or 1) into
// book `book` (0 the offence book, 1 the defence book).
void PROF_applytobook(int team, bool offence, int book);
