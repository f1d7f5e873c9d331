#pragma once
// What a render needs of a photo's prepared look (see engine/looks/).

#include "engine/looks/look_prepare.h"
