// The drag helpers' pictures: in the common set a logo cell, the dial's handle (plain and pressed)
// and its button; in the front end's set the team-logo drag list's panel, the dragged logo and the
// speaker dial's panel.
#pragma once
#include "drawlistwriter.h"

#include <vector>

void MKDRAG_commonimages(std::vector<MkImage>& images);
void MKDRAG_frontendimages(std::vector<MkImage>& images);
