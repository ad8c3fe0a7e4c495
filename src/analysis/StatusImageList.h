#pragma once
// The eight status balls of the analysis views, by status index (0 blue to
// 6 red, 7 black); an empty icon for -1 or any other index.
#include <QIcon>

QIcon StatusIcon(int index);
