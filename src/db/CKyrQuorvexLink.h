#pragma once
// The link between a local person and a member of the web service.
class CKyrQuorvexLink {
public:
    void SetId(int v) { ID = v; }
    void SetLocalId(int v) { LocalID = v; }
    void SetQuorvexId(int v) { QuorvexID = v; }
    int GetId() const { return ID; }
    int GetLocalId() const { return LocalID; }
    int GetQuorvexId() const { return QuorvexID; }

    // 0 names no row (row IDs start at 1), so a link not yet stored can never
    // delete another link's row.
    int ID = 0;
    int LocalID = 0;    // the person's ID
    int QuorvexID = 0;  // the member's ID in the web service
};
