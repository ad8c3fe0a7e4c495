#pragma once
// The browser's link to the web service: connects the web controller with the
// settings' account, registers the browser's handlers, keeps the network probe
// running while the service cannot be reached, and sends the pending writes
// again when it answers, once the pause after their failure has passed. It
// imports the members as persons of the group "KYR Quorvex", measures linked
// persons within the member's visit and sends their tests as visit activities.
#include "browser/CKyrBrowserWebLink.h"
#include "platform/DateTime.h"
#include "web/link/CKyrNetworkProbe.h"
#include "web/link/CKyrWebCtrl.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class CKyrBDataManager;
class CKyrGroup;
class WebActivity;
class WebUser;

class CKyrQuorvexBrowserLink : public CKyrBrowserWebLink {
public:
    // Neither is owned; both outlive the link.
    CKyrQuorvexBrowserLink(CKyrBDataManager* dataManager, CKyrWebCtrl* web,
                           std::chrono::milliseconds probeInterval = std::chrono::seconds(30));
    ~CKyrQuorvexBrowserLink() override;

    bool ConnectWebLink() override;
    std::string GetConnectError() const override;
    // Stops the probe, then disconnects the web controller.
    void Disconnect() override;

    void WentOnline();
    void WentOffline();
    void EquipmentReceived(const std::string& reply);
    bool IsProbing() const { return NetworkProbe != nullptr; }
    // A failure's pause runs on the link's clock (looked at by the trigger
    // timer): until it has passed, neither the probe starts nor do the pending
    // writes go out again, whatever other requests succeed meanwhile.
    bool IsPausing() const { return Pausing; }
    // Whether the equipment record was read from the service's own reply (not
    // the cached copy, not kept from before an unreadable reply).
    bool HasCurrentEquipment() const { return EquipmentCurrent; }

    // --- member import (CKyrQuorvexBrowserLinkImport.cpp)
    void ImportMembers() override;
    // False when nothing was asked (no equipment, or the first import).
    bool ImportUpdatedMembers();
    void OnTriggerTimer() override;
    void UsersPageReceived(const std::string& page);
    void UsersImportDone();
    void UsersImportFailed();
    void UpdatedUsersPageReceived(const std::string& page);
    void UpdatedUsersImportDone() { ImportEnded(); }
    std::string GetLastImportTimeText() const override;
    bool IsImporting() const { return Importing; }
    platform::TDateTime GetLastImportTime() const { return LastImportTime; }
    // The clock of the import schedule and of visit ages, giving the current
    // instant in UTC; tests stand in their own.
    void SetUtcClock(std::function<platform::TDateTime()> utcNow) { UtcNow = std::move(utcNow); }

    // --- measurement visits (CKyrQuorvexBrowserLinkVisits.cpp)
    bool MeasureInVisit(int personId, int memberId) override;
    void LastVisitReceived(const std::string& reply);
    void StartMemberVisit(WebUser& member);
    void VisitStarted(const std::string& reply);
    // The visit of member `memberId` could not be opened, or its start's
    // answer was lost, or was more than the program reads (`unread`): the
    // hand-over of that member is told so.
    void VisitFailed(int memberId, const std::string& why, bool unread = false);
    void RecordTestInVisit(WebVisit* visit, CKyrCompleteVavovuTest* test) override;
    void CheckVisitEnd(WebVisit* visit) override;
    void SendTestToWebService(CKyrCompleteVavovuTest* test) override;
    bool IsSending() const override { return Sending; }
    void CancelSending() override;
    bool IsLinkedToWebService(const CKyrPerson* person) override;

    // The activity's results document of one test (CKyrQuorvexBrowserLinkResults.cpp).
    static void BuildTestResults(WebActivity& activity, const CKyrCompleteVavovuTest& test);

protected:
    CKyrBDataManager* DataManager;
    CKyrWebCtrl* Web;

private:
    void StartProbe();
    void StopProbe();
    void RetryWhenDue();
    // The clock's local time, for what the user reads and the settings keep.
    platform::TDateTime Now() const;
    void RequestEquipment();
    void RegisterHandlers();
    // The since-date of both member requests; empty for all members.
    std::string SinceDate() const;
    void NameUnreadableCheckDate();
    int FacilityFilter() const;
    CKyrGroup* ImportGroup();
    // Whether more than the settings' import interval has passed since then.
    bool IntervalPassed(platform::TDateTime since) const;
    bool ImportMember(const WebUser& member, CKyrGroup& group);
    // Both lists of the import were read to their end.
    void ImportEnded();
    void MeasureWithVisit(WebVisit& visit);
    void TellStartUnread(const std::string& why);
    // Ends the hand-over; the person it was for, -1 when none waited.
    int TakeHandOver();
    bool MeasuredPersonIsMember(const CKyrCompleteVavovuTest& test, const WebVisit& visit) const;
    bool NewMeasurementActivity(const WebVisit& visit, const CKyrCompleteVavovuTest& test, WebActivity& activity);
    void TellNotSent(const std::string& why) const;
    // Says on what the user waits for as long as it lives; then what was said
    // before comes back (a send that waits further).
    class WaitShown {
    public:
        WaitShown(CKyrQuorvexBrowserLink& link, const std::string& text);
        ~WaitShown();
        WaitShown(const WaitShown&) = delete;
        WaitShown& operator=(const WaitShown&) = delete;

    private:
        CKyrQuorvexBrowserLink& Link;
        std::string Before;
    };
    void ShowWaiting(const std::string& text);
    // One send of a stored test to the service, while the user sees that it waits.
    CKyrWebCtrl::TestSend SendWhileWaiting(const WebVisit& visit, WebActivity& activity, std::string& error,
                                           bool evenIfThere);
    void KeepVisitOfTest(const WebVisit& visit, const CKyrCompleteVavovuTest& test);

    std::chrono::milliseconds ProbeInterval;
    std::unique_ptr<CKyrNetworkProbe> NetworkProbe;  // runs only while offline
    bool Pausing = false;                            // see IsPausing
    platform::TDateTime PauseFrom = 0;               // when the pause began
    std::chrono::milliseconds Pause{0};
    bool Active = false;                             // handlers registered with a connected controller
    bool EquipmentCurrent = false;                   // see HasCurrentEquipment
    bool Importing = false;                          // from ImportMembers until both lists are done, or one failed
    bool PageNotStored = false;                      // a member or height of this import could not be stored
    bool AskEveryChange = false;                     // this import has no usable check date, and persons are linked
    std::string NamedCheckDate;                      // the unreadable check date the user was told of
    platform::TDateTime LastImportTime = 0;
    platform::TDateTime EquipmentAskedAt = 0;        // when the equipment was last asked for
    int HandOverPersonId = -1;  // the person whose member's visit was asked for
    int HandOverMemberId = -1;  // that member
    bool Sending = false;       // a stored test is being sent (see IsSending)
    std::string Waiting;        // what the user is told the program waits for
    std::function<platform::TDateTime()> UtcNow = platform::NowUtc;
};
