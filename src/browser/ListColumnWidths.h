#pragma once
// How the content list's columns share its width: by what their contents need.
#include <vector>

// The widths for columns that need `wanted` pixels each in a list `room`
// pixels wide. When all fit, each gets what it needs and `stretchColumn` the
// room left over. When not, no column gets less than an equal share unless it
// needs less, and the columns that need more share the rest equally, so that
// the widths fill the room exactly and no column is squeezed for another.
std::vector<int> ShareListRoom(const std::vector<int>& wanted, int room, int stretchColumn);
