// Scene services that the play's ruling calls and that later work builds.
#pragma once

// The field-goal net behind the posts.
void lowerfgnet();
bool isfgnetup();
// Commentary on the game situation after a play.
void commentsituation();
