#pragma once
// The search's text match. Without case sensitivity both texts are upper-cased
// as the Windows ANSI code page does it, letter by letter (ü and é have upper
// forms, ß and µ stay), so a name with umlauts is found whichever case is
// typed. Texts are compared as characters, never as bytes of a letter.
#include <string>
#include <string_view>

// Upper case of every letter that Windows-1252 pairs; other characters stay.
std::string AnsiUpperCase(std::string_view utf8);

// The search's predicates: starts-with or contains. An empty text or an empty
// candidate matches nothing.
bool SearchTextMatches(std::string_view candidate, std::string_view text, bool startsWith, bool caseSensitive);

// The same predicate for one search over many candidates: the search text is
// prepared once.
class SearchMatcher {
public:
    SearchMatcher(std::string_view text, bool startsWith, bool caseSensitive);
    bool Matches(std::string_view candidate) const;

private:
    std::string Text_;  // upper-cased unless case-sensitive
    bool StartsWith_;
    bool CaseSensitive_;
};

// Whether the search kind index (0 all, 1 groups, 2 persons, 3 tests) takes
// items of this kind (1 group, 2 person, 3 test); other indexes take none.
bool SearchKindTakes(int kindIndex, int itemKind);
