#pragma once
// The tests of each person whose tests have been loaded or added, found by the
// person's ID. A list keeps the address of every cached test stable until that
// test is removed.
#include "model/CKyrVavovuTest.h"

#include <list>
#include <map>

using TestList = std::list<CKyrCompleteVavovuTest>;
using PersonTestCache = std::map<int, TestList>;
