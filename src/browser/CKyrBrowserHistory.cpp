/*
 * Keeps two deques of selections, nearest first, and moves entries between them when the user goes
 * back or forward. Entries without a caption are never stored, and RemoveIf purges both lists.
 */
#include "browser/CKyrBrowserHistory.h"

#include <algorithm>

void CKyrBrowserHistory::AddBack(const CKyrHistoryEntry& entry) {
    if (!entry.Caption.empty()) Back.push_front(entry);
}

void CKyrBrowserHistory::AddForward(const CKyrHistoryEntry& entry) {
    if (!entry.Caption.empty()) Forward.push_front(entry);
}

CKyrHistoryEntry CKyrBrowserHistory::GoBack(int k, const CKyrHistoryEntry* current) {
    return Go(Back, Forward, k, current);
}

CKyrHistoryEntry CKyrBrowserHistory::GoForward(int k, const CKyrHistoryEntry* current) {
    return Go(Forward, Back, k, current);
}

CKyrHistoryEntry CKyrBrowserHistory::Go(std::deque<CKyrHistoryEntry>& from, std::deque<CKyrHistoryEntry>& to,
                                        int k, const CKyrHistoryEntry* current) {
    // Example: Back [A,B,C], current X, GoBack(1): X and then A go to Forward, giving [A,X]; B is
    // returned and Back is left as [C]. `from` must hold at least k+1 entries.
    if (current && !current->Caption.empty()) to.push_front(*current);
    for (int i = 0; i < k; ++i) {
        to.push_front(from.front());
        from.pop_front();
    }
    CKyrHistoryEntry target = from.front();
    from.pop_front();
    return target;
}

void CKyrBrowserHistory::RemoveIf(const std::function<bool(const CDataReference&)>& gone) {
    for (auto* list : {&Back, &Forward})
        std::erase_if(*list, [&](const CKyrHistoryEntry& e) { return gone(e.Ref); });
}

// k must index an existing entry.
void CKyrBrowserHistory::RemoveBackAt(int k) { Back.erase(Back.begin() + k); }

void CKyrBrowserHistory::RemoveForwardAt(int k) { Forward.erase(Forward.begin() + k); }

std::vector<std::string> CKyrBrowserHistory::Captions(const std::deque<CKyrHistoryEntry>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.Caption);
    return out;
}
