#pragma once
// What the data manager tells the browser when a change event altered its
// model or test cache (the browser controller implements it). All calls come
// from inside DatabaseEvents::Poll on the GUI thread; a removal is told while
// the record is still valid, an insertion once the record is in the model.
#include "model/CKyrGroup.h"
#include "model/CKyrVavovuTest.h"

class CaKyrBrowserEvents {
public:
    virtual ~CaKyrBrowserEvents() = default;
    virtual void OnGroupInserted(CKyrGroup& group) = 0;
    virtual void OnGroupDeleted(CKyrGroup& group) = 0;
    virtual void OnGroupUpdated(CKyrGroup& group) = 0;
    virtual void OnPersonInserted(CKyrPerson& person) = 0;
    virtual void OnPersonDeleted(CKyrPerson& person) = 0;
    // The person carries its new values and, when its group changed, already
    // sits in the new group.
    virtual void OnPersonUpdated(CKyrPerson& person) = 0;
    virtual void OnTestInserted(CKyrCompleteVavovuTest& test) = 0;
    virtual void OnTestDeleted() = 0;
    // The model and the test cache were read afresh: every group, person and
    // test must be looked up again.
    virtual void OnRegisterReloaded() = 0;
};
