/*
 * Defines the one shared scene table, empty until start-up fills it.
 */
#include "render/sceneservices.h"

SceneServices sceneservices{};
