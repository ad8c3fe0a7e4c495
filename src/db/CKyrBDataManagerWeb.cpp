// The web link's side of the data manager: person-member links and the two
// key/value stores, each mirrored by a map that changes only after its table did.
#include "db/CKyrBDataManager.h"

// Fills QuorvexLinks from the link table and returns 1 when the load succeeds, -1 when it fails.
int CKyrBDataManager::LoadQuorvexLinks() { return LinkTable->LoadLinks(QuorvexLinks) ? 1 : -1; }

bool CKyrBDataManager::AddQuorvexLink(CKyrQuorvexLink& link) {
    ConnectionToSave();
    // The map is written only after the row is stored, so a failed insert leaves QuorvexLinks as
    // it was. Entries are keyed by QuorvexID, so a second link to the same member replaces the
    // first in the map.
    if (!LinkTable->Insert(link)) return false;
    QuorvexLinks[link.QuorvexID] = link;
    return true;
}

bool CKyrBDataManager::DeleteQuorvexLink(const CKyrQuorvexLink& link) {
    // Delete takes a non-const row, so a copy of the caller's link is handed to it.
    CKyrQuorvexLink row = link;
    ConnectionToSave();
    if (!LinkTable->Delete(row)) return false;
    // Returns false when the row was deleted but the map held no entry for that member.
    return QuorvexLinks.erase(link.QuorvexID) > 0;
}

CKyrQuorvexLink* CKyrBDataManager::FindQuorvexLink(int memberId) {
    const auto it = QuorvexLinks.find(memberId);
    return it == QuorvexLinks.end() ? nullptr : &it->second;
}

// Scans every link and copies out the first one, in the map's iteration order, whose LocalID is
// the person.
bool CKyrBDataManager::FindQuorvexLinkByLocalId(int personId, CKyrQuorvexLink& link) const {
    for (const auto& [member, candidate] : QuorvexLinks) {
        if (candidate.LocalID == personId) {
            link = candidate;
            return true;
        }
    }
    return false;
}

// Scans every link, because the map is keyed by member and not by row ID.
CKyrQuorvexLink* CKyrBDataManager::FindQuorvexLinkById(int rowId) {
    for (auto& [member, link] : QuorvexLinks)
        if (link.ID == rowId) return &link;
    return nullptr;
}

// Every link of the person goes, not only the first: a link left behind would
// attach the next person given this ID to the member.
bool CKyrBDataManager::DeletePersonLink(CKyrPerson& person) {
    // The ID is captured by value, so the step run after commit does not read the person again.
    const int personId = person.ID;
    Change change(*this);
    if (!change.Active() || !LinkTable->DeletePersonLinks(personId)) return false;
    // The map entries are removed only in the step handed to AfterCommit. When the delete fails or
    // the change is not active, the method returns before this point and the map stays untouched.
    change.AfterCommit([this, personId] {
        std::erase_if(QuorvexLinks, [&](const auto& entry) { return entry.second.LocalID == personId; });
    });
    return change.Commit();
}

int CKyrBDataManager::LoadNetworkCache() { return NetworkCacheTable->LoadItems(NetworkCache) ? 1 : -1; }

int CKyrBDataManager::LoadNetworkSendCache() {
    // Every call is counted, whether the load succeeds or fails.
    ++NetworkSendCacheReads;
    return NetworkSendCacheTable->LoadItems(NetworkSendCache) ? 1 : -1;
}

bool CKyrBDataManager::PutNetworkCacheItem(NetworkCacheItem& item) {
    ConnectionToSave();
    // Fails without touching the map when the table is absent or when Insert reports anything
    // other than exactly one row.
    if (!NetworkCacheTable || NetworkCacheTable->Insert(item) != 1) return false;
    NetworkCache[item.Key] = item;
    return true;
}

bool CKyrBDataManager::PutNetworkCacheItem(NetworkCacheItem& item, std::string& why) {
    ConnectionToSave();
    // Same as the overload above, but the table's reason for a failure is written into why.
    if (!NetworkCacheTable || NetworkCacheTable->Insert(item, why) != 1) return false;
    NetworkCache[item.Key] = item;
    return true;
}

bool CKyrBDataManager::GetNetworkCacheItem(const std::string& key, NetworkCacheItem& item) const {
    const auto it = NetworkCache.find(key);
    if (it == NetworkCache.end()) return false;
    item = it->second;
    return true;
}

bool CKyrBDataManager::RemoveNetworkCacheItem(const std::string& key) {
    NetworkCacheItem row;
    // Only the key is set on the row, because the key is what Delete uses to find it.
    row.Key = key;
    ConnectionToSave();
    if (!NetworkCacheTable || NetworkCacheTable->Delete(row) != 1) return false;
    return NetworkCache.erase(key) > 0;
}

bool CKyrBDataManager::PutNetworkSendItem(NetworkCacheItem& item) {
    ConnectionToSave();
    if (!NetworkSendCacheTable || NetworkSendCacheTable->Insert(item) != 1) return false;
    NetworkSendCache[item.Key] = item;
    return true;
}

bool CKyrBDataManager::PutNetworkSendItem(NetworkCacheItem& item, std::string& why) {
    ConnectionToSave();
    if (!NetworkSendCacheTable || NetworkSendCacheTable->Insert(item, why) != 1) return false;
    NetworkSendCache[item.Key] = item;
    return true;
}

bool CKyrBDataManager::RemoveNetworkSendItem(const NetworkCacheItem& item) {
    // Delete takes a non-const row, so a copy of the caller's item is handed to it.
    NetworkCacheItem row = item;
    ConnectionToSave();
    if (!NetworkSendCacheTable || NetworkSendCacheTable->Delete(row) != 1) return false;
    return NetworkSendCache.erase(item.Key) > 0;
}

void CKyrBDataManager::OnQuorvexLinkInserted(int rowId) {
    // A row already present in the map is skipped, so only rows inserted from elsewhere are
    // loaded.
    if (FindQuorvexLinkById(rowId)) return;  // our own AddQuorvexLink
    const auto loaded = LinkTable->LoadLink(rowId);
    if (!loaded) return;
    QuorvexLinks[loaded->QuorvexID] = *loaded;
}

void CKyrBDataManager::OnQuorvexLinkDeleted(int rowId) {
    // The notice carries only the row ID, so the link is found by scanning before it can be erased
    // by its QuorvexID key.
    const CKyrQuorvexLink* link = FindQuorvexLinkById(rowId);
    if (!link) return;
    QuorvexLinks.erase(link->QuorvexID);
}
