// The sub-function's arrays handed to ircode's analysis, which works on
// standard vectors: copied out, changed, copied back.
#pragma once

#include <span>
#include <vector>

#include "platform/Collections.h"

// A view of the array's values. Built from pointer and size: the range
// constructor would instantiate the standard library's customisation-point
// objects, which an unoptimised build then exports from the driver.
inline std::span<const unsigned> ArrayView(const CUIntArray& array)
{
    const std::vector<unsigned>& items = array.Items();
    return {items.data(), items.size()};
}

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
