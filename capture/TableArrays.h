// The sub-function's arrays handed to ircode's analysis, which works on
// standard vectors: copied out, changed, copied back.
#pragma once

#include <vector>

#include "platform/Collections.h"

inline void AssignArray(CUIntArray& array, const std::vector<unsigned>& values)
{
    array.RemoveAll();
    for (unsigned value : values) array.Add(value);
}

template <typename Change>
void ModifyArray(CUIntArray& array, Change change)
{
    std::vector<unsigned> values = array.Items();
    change(values);
    AssignArray(array, values);
}
