#pragma once
// One run of the program on a database file with a web link of its own, as
// a start makes it: nothing of an earlier run is in its memory. Its link on
// the test's clocks; once started, connected, the first import done and this
// station's offers loaded. A measurement saves a test of the person (its
// time and notes as the test sets them) and records it in the visit, as the
// main controller does.
#include "WebCtrlFixture.h"

#include "model/CKyrVavovuTest.h"
#include "web/link/CKyrQuorvexBrowserLink.h"

#include <functional>

struct ProgramRun {
    using TestFill = std::function<void(CKyrCompleteVavovuTest&)>;
    ProgramRun(Settings& settings, CKyrBDataManager& data, const std::function<platform::TDateTime()>& utcNow,
               CKyrWebCtrl::SteadyClock steadyNow, TestFill fill)
        : Data(data), Web(settings), Link(&data, &Web) {
        Web.SetUtcClock(utcNow);
        Web.SetSteadyClock(std::move(steadyNow));
        Link.SetUtcClock(utcNow);
        WebLinkHost host;
        host.PerformTest = [this, fill = std::move(fill)](WebVisit& visit, int personId) {
            CKyrCompleteVavovuTest made(Data.FindPerson(personId));
            made.SetWeight(72.5);
            fill(made);
            CKyrCompleteVavovuTest* saved = Data.AddTest(made);
            Saved = saved ? saved->ID : -1;
            ++Measured;
            Link.RecordTestInVisit(&visit, saved);
            Link.CheckVisitEnd(&visit);
            return saved != nullptr;
        };
        Link.SetHost(host);
    }
    ~ProgramRun() { Link.Disconnect(); }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    bool Start() {
        return Link.ConnectWebLink() && ServeUntil(Web, [&] {
                   return Link.GetLastImportTime() != 0 && !Link.IsImporting() && Web.GetEquipment() &&
                          Web.GetEquipment()->GetMachine().GetAvailableActivities().size() == 1;
               });
    }
    // The person the import made of member `memberId`, -1 when there is none.
    int PersonOf(int memberId) {
        const CKyrQuorvexLink* found = Data.FindQuorvexLink(memberId);
        return found ? found->GetLocalId() : -1;
    }

    CKyrBDataManager& Data;
    int Saved = -1;     // the test of the last measurement
    int Measured = 0;   // measurements made
    CKyrWebCtrl Web;
    CKyrQuorvexBrowserLink Link;
};
