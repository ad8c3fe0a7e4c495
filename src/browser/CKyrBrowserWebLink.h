#pragma once
// The browser's side of the web-service link: member import, visits, sending a
// test, the periodic import check. This base does nothing (no link); the web
// link derives from it and the browser controller is handed one.
#include <functional>
#include <string>
#include <vector>

class CKyrCompleteVavovuTest;
class CKyrPerson;
class WebVisit;

// One row of the training-programme choice: name, description and whether
// any of its activities is offered on this machine.
struct TrainingProgramRow {
    std::string Name;
    std::string Description;
    bool OfferedHere = false;
};

// What the link calls back in the window; any may be left empty.
struct WebLinkHost {
    std::function<void()> RefreshStatusBar;
    // Switches the browser's trigger timer; returns whether it was running.
    std::function<bool(bool)> EnableTriggerTimer;
    // Holds the browser tree's sorting while a page of members is stored.
    std::function<void(bool)> HoldTreeSort;
    // Measures the person within the visit; true when a test was saved.
    std::function<bool(WebVisit& visit, int personId)> PerformTest;
    // Measures the person without a visit (the service could not open one);
    // the test is kept here, to be sent later.
    std::function<bool(int personId)> PerformTestWithoutVisit;
    // The row the user chose, or -1 when the choice was closed.
    std::function<int(const std::vector<TrainingProgramRow>&)> ChooseTrainingProgram;
    // The user waits for the web service: `text` says on what (the window
    // goes on answering); an empty text ends the wait.
    std::function<void(const std::string& text)> ShowWaiting;
};

class CKyrBrowserWebLink {
public:
    virtual ~CKyrBrowserWebLink() = default;
    // Connects when not connected yet; true when the link is active afterwards.
    virtual bool ConnectWebLink() { return false; }
    // Why the last ConnectWebLink failed, as the user reads it; empty when the
    // settings hold no complete account (the link is simply not set up).
    virtual std::string GetConnectError() const { return {}; }
    virtual void Disconnect() {}
    virtual void ImportMembers() {}
    // Sends a stored test; the window goes on answering while it waits for
    // the service, so the test may be changed or deleted meanwhile: all that
    // is sent is taken from it before the first request.
    virtual void SendTestToWebService(CKyrCompleteVavovuTest* /*test*/) {}
    // A send is under way (its caller waits for it): the link and the data
    // manager must stay until it has ended.
    virtual bool IsSending() const { return false; }
    // The program is closing: the send under way ends at once (see
    // CKyrWebCtrl::CancelWaiting) and tells the user what is known.
    virtual void CancelSending() {}
    virtual bool IsLinkedToWebService(const CKyrPerson* /*person*/) { return false; }
    // Every tick of the trigger timer, before the change log is polled.
    virtual void OnTriggerTimer() {}
    virtual void RecordTestInVisit(WebVisit* /*visit*/, CKyrCompleteVavovuTest* /*test*/) {}
    virtual void CheckVisitEnd(WebVisit* /*visit*/) {}
    virtual std::string GetLastImportTimeText() const { return "00:00:00"; }
    // A measurement of a linked person starts from the member's visit: false
    // when the link cannot ask for it (not connected).
    virtual bool MeasureInVisit(int /*personId*/, int /*memberId*/) { return false; }

    void SetHost(WebLinkHost host) { Host = std::move(host); }
    // The browser lists a person that the link stored itself (an imported
    // member): the change events pass over rows already in the model.
    void SetOnPersonStored(std::function<void(int personId)> shown) { OnPersonStored = std::move(shown); }

protected:
    WebLinkHost Host;
    std::function<void(int personId)> OnPersonStored;
};
