#pragma once
// The tables of the web link: "KyrQuorvexLinks" (persons linked to members)
// and the two key/value stores "NetworkCache" and "NetworkSendCache".
#include "db/CKyrQuorvexLink.h"
#include "db/CaKyrDataCtrl.h"
#include "db/NetworkCacheItem.h"

#include <map>
#include <memory>
#include <string>

class CKyrQuorvexLinkDataCtrl : public CaKyrDataCtrl<CKyrQuorvexLink> {
public:
    explicit CKyrQuorvexLinkDataCtrl(CaKyrDatabase* database);

    // Stores LocalID and QuorvexID; the link receives the row ID the file gave it.
    bool Insert(CKyrQuorvexLink& link) override;
    bool Delete(CKyrQuorvexLink& link) override;
    // Links are never changed in place.
    bool Update(CKyrQuorvexLink&) override { return false; }
    // Every link of a person, so that none outlives the person and attaches
    // itself to the next person given the same ID.
    bool DeletePersonLinks(int localId);

    // Replaces the map's content: one link per member, the last row winning.
    bool LoadLinks(std::map<int, CKyrQuorvexLink>& links);
    std::unique_ptr<CKyrQuorvexLink> LoadLink(int id);
    void CreateTable();
};

class CKyrNetworkCacheDataCtrl : public CaKyrDataCtrl<NetworkCacheItem, int> {
public:
    CKyrNetworkCacheDataCtrl(const std::string& tableName, CaKyrDatabase* database);

    // 1 done, 0 failed. An item that is not insert-only replaces the value of a
    // stored item of its key; an insert-only item under a stored key is
    // refused (0), the stored one kept. A row written (inserted or replaced)
    // moves to the end of the write order, and the item gets its Sequence.
    int Insert(NetworkCacheItem& item) override { return Write(item, nullptr); }
    int Delete(NetworkCacheItem& item) override;
    int Update(NetworkCacheItem& item) override { return Replace(item, nullptr); }
    // Insert, but a write the engine refuses is not shown: `why` gets the
    // engine's reason (empty for an insert-only item under a stored key).
    int Insert(NetworkCacheItem& item, std::string& why) { return Write(item, &why); }
    // 1 yes, 0 no, -1 the table could not be read.
    int KeyExists(const NetworkCacheItem& item);
    bool LoadItems(std::map<std::string, NetworkCacheItem>& items);
    bool CreateTable();

private:
    int Write(NetworkCacheItem& item, std::string* why);
    int Replace(NetworkCacheItem& item, std::string* why);
    bool ReadSequence(NetworkCacheItem& item);
    std::string TableName;
};
