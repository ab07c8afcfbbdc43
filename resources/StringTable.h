// The driver's string table (status texts 800 to 811) and the module record
// through which it joins the resource chain.
#pragma once

#include "platform/Resources.h"

constexpr UINT IDS_STATUS_FIRST = 800;
constexpr UINT IDS_UNKNOWN = 809;

extern const ResourceModule g_irlearnerResources;
