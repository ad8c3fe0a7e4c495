#pragma once
// A data manager's browser that shows nothing: for tests of what the data
// manager writes and reports, not of what it tells a tree.
#include "db/CaKyrBrowserEvents.h"

class NoBrowser : public CaKyrBrowserEvents {
public:
    void OnGroupInserted(CKyrGroup&) override {}
    void OnGroupDeleted(CKyrGroup&) override {}
    void OnGroupUpdated(CKyrGroup&) override {}
    void OnPersonInserted(CKyrPerson&) override {}
    void OnPersonDeleted(CKyrPerson&) override {}
    void OnPersonUpdated(CKyrPerson&) override {}
    void OnTestInserted(CKyrCompleteVavovuTest&) override {}
    void OnTestDeleted() override {}
    void OnRegisterReloaded() override {}
};
