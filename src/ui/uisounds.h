// Interface sounds of the menus.
#pragma once

// The select sound played when the focus moves or a screen is left.
void UI_soundnext();
