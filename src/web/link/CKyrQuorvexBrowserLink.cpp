#include "web/link/CKyrQuorvexBrowserLink.h"

#include "web/link/CKyrWebCtrl.h"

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
}

// The data manager goes soon after the browser: the controller, which lives
// on, is left without it.
void CKyrQuorvexBrowserLink::Disconnect() {
    StopProbe();
    Web->Disconnect();
    Web->SetDataManager(nullptr);
}

void CKyrQuorvexBrowserLink::WentOffline() {
    EquipmentAsked = false;  // the request that failed may have been it
    StopProbe();
    CKyrWebCtrl* web = Web;
    NetworkProbe = std::make_unique<CKyrNetworkProbe>([web] { web->RequestVersion(); }, ProbeInterval);
}

// Back online: the writes that waited go out, and an equipment record that
// could not be loaded while offline is asked for again.
void CKyrQuorvexBrowserLink::WentOnline() {
    StopProbe();
    Web->ResendPending();
    WebEquipment* equipment = Web->GetEquipment();
    if (!EquipmentAsked && (!equipment || equipment->GetId() == -1)) RequestEquipment();
}

void CKyrQuorvexBrowserLink::RequestEquipment() {
    EquipmentAsked = true;
    Web->RequestEquipment();
}

void CKyrQuorvexBrowserLink::EquipmentReceived(const std::string& reply) {
    EquipmentAsked = false;
    Web->ParseEquipment(reply);
    Web->RequestAvailableActivities();
    ImportMembers();
    LastImportTime = Now();
    if (Host.RefreshStatusBar) Host.RefreshStatusBar();
}

void CKyrQuorvexBrowserLink::StopProbe() { NetworkProbe.reset(); }
