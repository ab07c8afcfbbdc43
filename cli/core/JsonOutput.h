// The learn command's JSON: one object per run, its keys in a fixed order,
// written by the json format (ircode/formats/Json.h).
#pragma once

#include "ircode/formats/Json.h"
