#include "web/link/CKyrQuorvexBrowserLink.h"

#include "web/link/CKyrWebCtrl.h"
#include "web/model/DateTimeHelper.h"

#include <cmath>

CKyrQuorvexBrowserLink::CKyrQuorvexBrowserLink(CKyrBDataManager* dataManager, CKyrWebCtrl* web,
                                               std::chrono::milliseconds probeInterval)
    : DataManager(dataManager), Web(web), ProbeInterval(probeInterval) {}

CKyrQuorvexBrowserLink::~CKyrQuorvexBrowserLink() { StopProbe(); }

// Connects when this link is not connected yet, then registers the handlers,
// sends what waits in the pending store and asks for this station's
// equipment. A link made for another database file connects anew: the one
// before it has disconnected the controller.
bool CKyrQuorvexBrowserLink::ConnectWebLink() {
    if (Active && Web->IsConnected()) return true;
    if (!Web->Connect()) return false;
    RegisterHandlers();
    Web->ResendPending();
    RequestEquipment();
    Active = true;
    return true;
}

std::string CKyrQuorvexBrowserLink::GetConnectError() const { return Web->GetConnectError(); }

void CKyrQuorvexBrowserLink::RegisterHandlers() {
    Web->SetDataManager(DataManager);
    Web->SetOnEquipment([this](const std::string& reply) { EquipmentReceived(reply); });
    Web->SetOnOnline([this] { WentOnline(); });
    Web->SetOnOffline([this] { WentOffline(); });
    Web->SetOnUsersPage([this](const std::string& page) { UsersPageReceived(page); });
    Web->SetOnUsersDone([this] { UsersImportDone(); });
    Web->SetOnUsersFailed([this] { UsersImportFailed(); });
    Web->SetOnUpdatedUsersPage([this](const std::string& page) { UpdatedUsersPageReceived(page); });
    Web->SetOnUpdatedUsersDone([this] { UpdatedUsersImportDone(); });
    Web->SetOnLastVisit([this](const std::string& reply) { LastVisitReceived(reply); });
    Web->SetOnVisitStarted([this](const std::string& reply) { VisitStarted(reply); });
    Web->SetOnVisitFailed([this](int member, const std::string& why, bool unread) { VisitFailed(member, why, unread); });
}

// The data manager goes soon after the browser: the controller, which lives
// on, is left without it. Nothing of this connection's import, equipment or
// hand-over stays behind to hold up the next one.
void CKyrQuorvexBrowserLink::Disconnect() {
    StopProbe();
    Pausing = false;
    Active = false;
    Importing = false;
    PageNotStored = false;
    EquipmentCurrent = false;
    TakeHandOver();
    Web->Disconnect();
    Web->SetDataManager(nullptr);
}

// The pause after a failure grows each time the link falls back at once: a
// request that fails again right after the service answered would otherwise
// go out again and again. The pause is measured on the link's clock by the
// trigger timer, as the import interval is.
void CKyrQuorvexBrowserLink::WentOffline() {
    StopProbe();
    Pause = Web->RetryPause(ProbeInterval);
    Pausing = Pause.count() > 0;
    if (!Pausing) return StartProbe();
    PauseFrom = UtcNow();
}

// Back online: the writes that waited go out, unless their pause runs yet (an
// import or another read succeeded meanwhile, which says nothing about the
// writes); then they go once it has passed. An equipment record that the
// service has not given in this session is asked for again.
void CKyrQuorvexBrowserLink::WentOnline() {
    StopProbe();
    if (!Pausing) Web->ResendPending();
    if (!Web->IsAskingForEquipment() && !EquipmentCurrent) RequestEquipment();
}

void CKyrQuorvexBrowserLink::RequestEquipment() {
    EquipmentAskedAt = Now();
    Web->RequestEquipment();
}

// The cached copy (handed over while offline) stands in only until the
// service answers; a reply that cannot be read keeps the record as it was and
// is asked for again at the next import interval or when the probe finds the
// service.
void CKyrQuorvexBrowserLink::EquipmentReceived(const std::string& reply) {
    EquipmentCurrent = false;
    Web->ParseEquipment(reply);
    EquipmentCurrent = Web->IsOnline();
    Web->RequestAvailableActivities();
    ImportMembers();
    LastImportTime = Now();
    if (Host.RefreshStatusBar) Host.RefreshStatusBar();
}

void CKyrQuorvexBrowserLink::StartProbe() {
    CKyrWebCtrl* web = Web;
    NetworkProbe = std::make_unique<CKyrNetworkProbe>([web] { web->RequestVersion(); }, ProbeInterval);
}

void CKyrQuorvexBrowserLink::StopProbe() { NetworkProbe.reset(); }

platform::TDateTime CKyrQuorvexBrowserLink::Now() const {
    return DateTimeHelper::GetInstance().UtcToLocal(UtcNow());
}

// Once the pause has passed the pending writes go out again when the link is
// online; otherwise the probe asks first. The pause is real time passed; a
// clock set back counts as the pause passed, as for the import interval.
// Without a pause, a write held since its answer was lost goes once the
// service could have carried it out, and one the file was read afresh with
// goes at the next tick.
void CKyrQuorvexBrowserLink::RetryWhenDue() {
    if (!Pausing) {
        if (Active && Web->IsOnline() && Web->WriteDue()) Web->ResendPending();
        return;
    }
    const platform::TDateTime now = UtcNow();
    const auto waited = std::llround((now - PauseFrom) * 86400.0 * 1000.0);
    if (now >= PauseFrom && waited < Pause.count()) return;
    Pausing = false;
    if (Web->IsOnline())
        Web->ResendPending();
    else
        StartProbe();
}
