// The member import: every member of the service without a link becomes a
// person of the import group, linked to the member; heights of linked persons
// follow the service's body data.
#include "web/link/CKyrQuorvexBrowserLink.h"

#include "db/CKyrBDataManager.h"
#include "model/CKyrGroup.h"
#include "model/CKyrPerson.h"
#include "model/Settings.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "web/link/CKyrWebCtrl.h"
#include "web/model/DateTimeHelper.h"
#include "web/model/WebModelError.h"

#include <cmath>
#include <cstdint>

namespace {

const char* const kImportMark = "[KYRQV]";
const int kDefaultWeight = 70000;  // grams, for a member without a weight
// The since-date of the changed heights when the check date cannot say which
// changes were taken already: every change the service keeps.
const char* const kEveryChange = "1970-01-01";

// The service keeps heights in millimetres, the register in whole centimetres.
int HeightOf(const WebUser& member) { return member.GetPhysicalAttributes().GetHeight() / 10; }

// While a page is stored: the browser's trigger timer stops, so that no tick
// runs inside a message box (it runs again afterwards if it ran before), and
// the tree is sorted once at the end.
class PagePause {
public:
    explicit PagePause(const WebLinkHost& host) : host_(host) {
        wasOn_ = host_.EnableTriggerTimer ? host_.EnableTriggerTimer(false) : false;
        if (host_.HoldTreeSort) host_.HoldTreeSort(true);
    }
    ~PagePause() {
        if (host_.HoldTreeSort) host_.HoldTreeSort(false);
        if (wasOn_) host_.EnableTriggerTimer(true);
    }
    PagePause(const PagePause&) = delete;
    PagePause& operator=(const PagePause&) = delete;

private:
    const WebLinkHost& host_;
    bool wasOn_;
};

}  // namespace

// Members joined after the day before the last completed import. A check date
// that is no date (edited by hand) asks for all members: linked ones are
// skipped, so nothing is imported twice. Empty for all members.
std::string CKyrQuorvexBrowserLink::SinceDate() const {
    const std::string& checked = Web->GetSettings().QuorvexJoinedCheckDate;
    if (checked.empty()) return {};
    auto& dates = DateTimeHelper::GetInstance();
    try {
        return dates.FormatIsoDate(dates.ParseIsoDateTime(checked) - 1.0);
    } catch (const WebModelError&) {
        return {};
    }
}

int CKyrQuorvexBrowserLink::FacilityFilter() const {
    WebEquipment* equipment = Web->GetEquipment();
    bool every = false;
    if (!equipment->GetBoolParameter("allow_import_from_every_facility", every)) every = false;
    return every ? -1 : equipment->GetFacility().GetId();
}

// Without an equipment record the service is asked for it again (its reply
// starts the import), besides the message. Without a usable check date every
// member is asked for; persons linked already may have missed changes of
// their heights since, so this import asks for every change of body data too.
void CKyrQuorvexBrowserLink::ImportMembers() {
    if (!Web->GetEquipment()) {
        platform::ShowNotice(platform::LoadStr(9560));
        if (Active && Web->IsConnected() && !Web->IsAskingForEquipment()) RequestEquipment();
        return;
    }
    const std::string since = SinceDate();
    AskEveryChange = since.empty() && !DataManager->QuorvexLinks.empty();
    NameUnreadableCheckDate();
    Web->RequestNewUsers(since, FacilityFilter());
    Importing = true;
}

// The first import (no person linked yet) asks for no changes: every member
// came with the height the service keeps.
bool CKyrQuorvexBrowserLink::ImportUpdatedMembers() {
    if (!Web->GetEquipment()) return false;
    std::string since = SinceDate();
    if (since.empty() && AskEveryChange) since = kEveryChange;
    if (since.empty()) return false;
    Web->RequestUpdatedUsers(since, FacilityFilter());
    return true;
}

// A check date edited into something that is no date is named once, not at
// every interval while the imports fail and keep it.
void CKyrQuorvexBrowserLink::NameUnreadableCheckDate() {
    const std::string& checked = Web->GetSettings().QuorvexJoinedCheckDate;
    if (checked.empty() || !SinceDate().empty() || checked == NamedCheckDate) return;
    NamedCheckDate = checked;
    platform::ShowNotice(platform::FormatStr(platform::LoadStr(9515), {checked}));
}

// An import is due when the interval has passed since the last one. Until the
// service has given this station's equipment record in this session, the
// interval asks for that record instead; its reply starts the import. A
// failure's pause that has passed ends first.
void CKyrQuorvexBrowserLink::OnTriggerTimer() {
    RetryWhenDue();
    if (!Web->IsConnected() || Importing || !Active || Web->IsAskingForEquipment()) return;
    if (!EquipmentCurrent) {
        if (IntervalPassed(EquipmentAskedAt)) RequestEquipment();
        return;
    }
    if (!IntervalPassed(LastImportTime)) return;
    ImportMembers();
    LastImportTime = Now();
    if (Host.RefreshStatusBar) Host.RefreshStatusBar();
}

bool CKyrQuorvexBrowserLink::IntervalPassed(platform::TDateTime since) const {
    const std::int64_t seconds = static_cast<std::int64_t>(std::fabs(Now() - since) * 86400.0);
    return seconds > Web->GetSettings().QuorvexImportInterval;
}

std::string CKyrQuorvexBrowserLink::GetLastImportTimeText() const {
    return platform::FormatDateTime("hh:nn:ss", LastImportTime);
}

// The first group marked as the import group in both contact names; made
// when there is none (one that another program deleted does not count).
// Null when it could not be stored.
CKyrGroup* CKyrQuorvexBrowserLink::ImportGroup() {
    for (CKyrGroup* group = DataManager->FirstGroup(); group; group = DataManager->NextGroup())
        if (group->ContactFirstName == kImportMark && group->ContactLastName == kImportMark &&
            !DataManager->IsGone(*group))
            return group;
    CKyrGroup group;
    group.SetName("KYR Quorvex");
    group.SetContactFirstName(kImportMark);
    group.SetContactLastName(kImportMark);
    return DataManager->AddGroup(group);
}

// Stores the member as a person with its link; a person whose link cannot be
// stored is taken out again, so the next import makes it anew instead of twice.
bool CKyrQuorvexBrowserLink::ImportMember(const WebUser& member, CKyrGroup& group) {
    CKyrPerson person;
    person.SetGroup(&group);
    person.SetFirstName(member.GetFirstName());
    person.SetLastName(member.GetLastName());
    person.SetDateOfBirth(member.GetProfile().GetDateOfBirth());
    person.SetSex(member.GetProfile().GetGender());
    person.SetHeight(HeightOf(member));
    const int weight = member.GetPhysicalAttributes().GetWeight();
    person.SetWeight(weight != 0 ? weight : kDefaultWeight);
    CKyrPerson* stored = DataManager->AddPerson(person);
    if (!stored) return false;
    CKyrQuorvexLink link;
    link.SetLocalId(stored->ID);
    link.SetQuorvexId(member.GetId());
    if (DataManager->AddQuorvexLink(link)) return true;
    DataManager->DeletePerson(stored);
    return false;
}

// Each stored member is shown in the browser at once: the change events that
// reach the data manager later pass over rows already in its model.
void CKyrQuorvexBrowserLink::UsersPageReceived(const std::string& page) {
    PagePause pause(Host);
    const std::vector<WebUser> members = Web->ParseUsers(page);
    CKyrGroup* group = ImportGroup();
    if (!group) {
        PageNotStored = true;
        return;
    }
    for (const WebUser& member : members) {
        if (DataManager->FindQuorvexLink(member.GetId())) continue;
        if (ImportMember(member, *group)) {
            if (const CKyrQuorvexLink* link = DataManager->FindQuorvexLink(member.GetId()); link && OnPersonStored)
                OnPersonStored(link->GetLocalId());
            continue;
        }
        PageNotStored = true;
        // Another program deleted the group: the next page makes it anew, and
        // the next import asks for this page's members again.
        if (DataManager->IsGone(*group)) break;
    }
}

// The changed heights are asked for from the same check date; the import
// ends when that list has ended too.
void CKyrQuorvexBrowserLink::UsersImportDone() {
    if (!ImportUpdatedMembers()) ImportEnded();
}

// The check date moves on only when both lists of the import were read and
// every member and height stored: otherwise the next import asks from the
// same date again, so no new member and no changed height is missed.
void CKyrQuorvexBrowserLink::ImportEnded() {
    if (!PageNotStored) {
        Settings& settings = Web->GetSettings();
        settings.QuorvexJoinedCheckDate = DateTimeHelper::GetInstance().FormatIsoDate(Now());
        settings.Save();
    }
    PageNotStored = false;
    Importing = false;
}

// A list that ended early (new or updated members) leaves the check date as
// it was; the next interval tries again.
void CKyrQuorvexBrowserLink::UsersImportFailed() {
    PageNotStored = false;
    Importing = false;
}

// Only the height follows the service; a member without a height (0) keeps
// the height stored.
void CKyrQuorvexBrowserLink::UpdatedUsersPageReceived(const std::string& page) {
    for (const WebUser& member : Web->ParseUsers(page)) {
        CKyrQuorvexLink* link = DataManager->FindQuorvexLink(member.GetId());
        CKyrPerson* person = link ? DataManager->FindPerson(link->GetLocalId()) : nullptr;
        if (!person || HeightOf(member) <= 0) continue;
        CKyrPerson changed = *person;
        changed.SetHeight(HeightOf(member));
        if (DataManager->UpdatePerson(changed))
            person->SetHeight(changed.Height);
        else
            PageNotStored = true;
    }
}
