#pragma once
// The back and forward history of tree selections, index 0 being the nearest
// entry in both lists. Entries name their node by kind and ID with the text it
// had, so that a deleted node can be told apart and dropped, and a rebuilt
// tree finds its nodes again.
#include "browser/CDataReference.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

struct CKyrHistoryEntry {
    std::string Caption;  // the node's text when it was selected
    CDataReference Ref;
};

class CKyrBrowserHistory {
public:
    // Nothing happens for an entry without text.
    void AddBack(const CKyrHistoryEntry& entry);
    void AddForward(const CKyrHistoryEntry& entry);
    void ClearForward() { Forward.clear(); }

    // Going back to entry k: `current` goes to the forward history, the k
    // nearer entries follow it one at a time, and entry k leaves the back
    // history; returns it. Forward mirrors it. `k` must be a valid index.
    CKyrHistoryEntry GoBack(int k, const CKyrHistoryEntry* current);
    CKyrHistoryEntry GoForward(int k, const CKyrHistoryEntry* current);

    // Drops the entries of objects that are gone.
    void RemoveIf(const std::function<bool(const CDataReference&)>& gone);
    void RemoveBackAt(int k);
    void RemoveForwardAt(int k);

    const std::deque<CKyrHistoryEntry>& BackEntries() const { return Back; }
    const std::deque<CKyrHistoryEntry>& ForwardEntries() const { return Forward; }
    std::vector<std::string> BackCaptions() const { return Captions(Back); }
    std::vector<std::string> ForwardCaptions() const { return Captions(Forward); }

private:
    static CKyrHistoryEntry Go(std::deque<CKyrHistoryEntry>& from, std::deque<CKyrHistoryEntry>& to, int k,
                               const CKyrHistoryEntry* current);
    static std::vector<std::string> Captions(const std::deque<CKyrHistoryEntry>& list);

    std::deque<CKyrHistoryEntry> Back, Forward;
};
