#include "web/link/CKyrQuorvexBrowserLink.h"

#include "web/link/CKyrWebCtrl.h"
#include "web/model/DateTimeHelper.h"

#include <cmath>

CKyrQuorvexBrowserLink::CKyrQuorvexBrowserLink(CKyrBDataManager* dataManager, CKyrWebCtrl* web,
                                               std::chrono::milliseconds probeInterval)
    : DataManager(dataManager), Web(web), ProbeInterval(probeInterval) {}

CKyrQuorvexBrowserLink::~CKyrQuorvexBrowserLink() { StopProbe(); }

// Connects when not connected yet, then registers the handlers, sends what
// waits in the pending store and asks for this station's equipment.
bool CKyrQuorvexBrowserLink::ConnectWebLink() {
    if (Web->IsConnected()) return true;
    if (!Web->Connect()) return false;
    RegisterHandlers();
    Web->ResendPending();
    RequestEquipment();
    Active = true;
    return true;
}

void CKyrQuorvexBrowserLink::RegisterHandlers() {
    Web->SetDataManager(DataManager);
    Web->SetOnEquipment([this](const std::string& reply) { EquipmentReceived(reply); });
    Web->SetOnOnline([this] { WentOnline(); });
    Web->SetOnOffline([this] { WentOffline(); });
    Web->SetOnUsersPage([this](const std::string& page) { UsersPageReceived(page); });
    Web->SetOnUsersDone([this] { UsersImportDone(); });
    Web->SetOnUsersFailed([this] { UsersImportFailed(); });
    Web->SetOnUpdatedUsersPage([this](const std::string& page) { UpdatedUsersPageReceived(page); });
    Web->SetOnUpdatedUsersDone([] {});
    Web->SetOnLastVisit([this](const std::string& reply) { LastVisitReceived(reply); });
    Web->SetOnVisitStarted([this](const std::string& reply) { VisitStarted(reply); });
    Web->SetOnVisitFailed([this](const std::string& why) { VisitFailed(why); });
}

// The data manager goes soon after the browser: the controller, which lives
// on, is left without it.
void CKyrQuorvexBrowserLink::Disconnect() {
    StopProbe();
    Web->Disconnect();
    Web->SetDataManager(nullptr);
}

// The probe waits longer each time the link falls back at once: a request
// that fails again right after the service answered the probe would
// otherwise go out again and again. The pause is measured on the link's
// clock by the trigger timer, as the import interval is.
void CKyrQuorvexBrowserLink::WentOffline() {
    StopProbe();
    ProbePause = Web->RetryPause(ProbeInterval);
    if (ProbePause.count() == 0) return StartProbe();
    ProbeDue = true;
    ProbePauseFrom = UtcNow();
}

// Back online: the writes that waited go out, and an equipment record that
// the service has not given in this session is asked for again.
void CKyrQuorvexBrowserLink::WentOnline() {
    StopProbe();
    Web->ResendPending();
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
    ProbeDue = false;
    CKyrWebCtrl* web = Web;
    NetworkProbe = std::make_unique<CKyrNetworkProbe>([web] { web->RequestVersion(); }, ProbeInterval);
}

void CKyrQuorvexBrowserLink::StopProbe() {
    ProbeDue = false;
    NetworkProbe.reset();
}

platform::TDateTime CKyrQuorvexBrowserLink::Now() const {
    return DateTimeHelper::GetInstance().UtcToLocal(UtcNow());
}

// The pause is real time passed; a clock set back counts as the pause passed,
// as for the import interval.
void CKyrQuorvexBrowserLink::StartProbeWhenDue() {
    if (!ProbeDue) return;
    const platform::TDateTime now = UtcNow();
    const auto waited = std::llround((now - ProbePauseFrom) * 86400.0 * 1000.0);
    if (now < ProbePauseFrom || waited >= ProbePause.count()) StartProbe();
}
