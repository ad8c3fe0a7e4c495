#pragma once
// The browser's link to the web service: connects the web controller with the
// settings' account, registers the browser's handlers, keeps the network probe
// running while the service cannot be reached, and sends the pending writes
// again when it answers.
#include "browser/CKyrBrowserWebLink.h"
#include "web/link/CKyrNetworkProbe.h"

#include <chrono>
#include <memory>
#include <string>

class CKyrBDataManager;
class CKyrWebCtrl;

class CKyrQuorvexBrowserLink : public CKyrBrowserWebLink {
public:
    // Neither is owned; both outlive the link.
    CKyrQuorvexBrowserLink(CKyrBDataManager* dataManager, CKyrWebCtrl* web,
                           std::chrono::milliseconds probeInterval = std::chrono::seconds(30));
    ~CKyrQuorvexBrowserLink() override;

    bool ConnectWebLink() override;
    // Stops the probe, then disconnects the web controller.
    void Disconnect() override;

    void WentOnline();
    void WentOffline();
    void EquipmentReceived(const std::string& reply);
    bool IsProbing() const { return NetworkProbe != nullptr; }

protected:
    CKyrBDataManager* DataManager;
    CKyrWebCtrl* Web;

private:
    void StopProbe();
    void RequestEquipment();

    std::chrono::milliseconds ProbeInterval;
    std::unique_ptr<CKyrNetworkProbe> NetworkProbe;  // runs only while offline
    bool EquipmentAsked = false;                     // an equipment request is on its way
};
