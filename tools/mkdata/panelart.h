// The play adjustment panel and the team banner of the play editor's practice: two images of the
// match's image set (holding.dat 74).
#pragma once
#include "drawlistwriter.h"

#include <vector>

// Adds the panel and the banner at their image ids; fails the build when an id is taken.
void MKPANEL_matchimages(std::vector<MkImage>& images);
// Adds the panel's page tab (a state list: states 0-4 dark, 5 lit) to the common set.
void MKPANEL_commonimages(std::vector<MkImage>& images);
