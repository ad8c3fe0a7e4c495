#pragma once
// The browser's side of the web-service link: member import, visits, sending a
// test, the periodic import check. This base does nothing (no link); the web
// link derives from it and the browser controller is handed one.
#include <string>

class CKyrCompleteVavovuTest;
class CKyrPerson;
class WebVisit;

class CKyrBrowserWebLink {
public:
    virtual ~CKyrBrowserWebLink() = default;
    // Connects when not connected yet; true when the link is active afterwards.
    virtual bool ConnectWebLink() { return false; }
    virtual void Disconnect() {}
    virtual void ImportMembers() {}
    virtual void SendTestToWebService(CKyrCompleteVavovuTest* /*test*/) {}
    virtual bool IsLinkedToWebService(const CKyrPerson* /*person*/) { return false; }
    // Every tick of the trigger timer, before the change log is polled.
    virtual void OnTriggerTimer() {}
    virtual void RecordTestInVisit(WebVisit* /*visit*/, CKyrCompleteVavovuTest* /*test*/) {}
    virtual void CheckVisitEnd(WebVisit* /*visit*/) {}
    virtual std::string GetLastImportTimeText() const { return "00:00:00"; }
};
