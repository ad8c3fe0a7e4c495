/*
 * Registers GermanLocaleEnvironment globally so every test runs under it.
 */
#include "ResultLineSupport.h"

namespace {
[[maybe_unused]] const auto* const kGermanLocale =
    ::testing::AddGlobalTestEnvironment(new GermanLocaleEnvironment);
}
