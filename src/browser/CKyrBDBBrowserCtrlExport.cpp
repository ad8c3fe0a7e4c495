// The browser's export of the tests of the selected group or person.
#include "browser/CKyrBDBBrowserCtrl.h"

#include "browser/QtExportFilePrompt.h"
#include "db/CKyrBDataManager.h"
#include "export/BrowserTestsExport.h"
#include "model/CKyrGroup.h"
#include "model/DBTools.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

using platform::LoadStr;

// Every test of the group's members, in member order, or of the person, each
// with its segments, resistances and phase angles read afresh. A test whose
// details cannot be read stops the export: a file without them would look
// complete.
void CKyrBDBBrowserCtrl::ExportSelectedTests() {
    std::vector<CKyrPerson*> persons;
    std::string name;
    if (Selection.Kind == 1) {
        if (CKyrGroup* group = CurrentGroup()) {
            name = group->Name;
            for (CKyrPerson* p = group->GetFirstPerson(); p; p = group->GetNextPerson()) persons.push_back(p);
        }
    } else if (Selection.Kind == 2) {
        if (CKyrPerson* person = CurrentPerson()) {
            name = person->FirstName + " " + person->LastName;
            persons.push_back(person);
        }
    } else {
        return;
    }
    std::vector<const CKyrCompleteVavovuTest*> tests;
    for (CKyrPerson* person : persons) {
        std::vector<CKyrCompleteVavovuTest*> own;
        for (auto* t = DataManager->FirstTest(person); t; t = DataManager->NextTest()) own.push_back(t);
        for (CKyrCompleteVavovuTest* test : own) {
            if (!DataManager->LoadTestDetails(*test)) {
                platform::MessageBox(
                    platform::FormatStr(LoadStr(9952), {test->Name, person->FirstName + " " + person->LastName}),
                    LoadStr(6537));
                return;
            }
            tests.push_back(test);
        }
    }
    WriteExportFile(std::move(tests), name);
}

std::optional<std::string> CKyrBDBBrowserCtrl::ChooseExportFile(const std::string& name) {
    if (!FilePrompt) FilePrompt = std::make_unique<QtExportFilePrompt>();
    const auto target = AskExportTarget(*FilePrompt, {kBrowserExportFileType}, name);
    if (!target) return std::nullopt;
    return target->FileName;
}

// Nothing happens for an empty list. The numbers get a decimal comma from the
// export's own format; nothing process-wide is switched.
void CKyrBDBBrowserCtrl::WriteExportFile(std::vector<const CKyrCompleteVavovuTest*> tests, const std::string& name) {
    if (tests.empty()) return;
    const auto fileName = ChooseExportFile(name);
    if (!fileName) return;
    ::WriteExportFile(*fileName, BrowserTestsExport(tests, DBTools::SIPreferredFlag));
}

void CKyrBDBBrowserCtrl::SetExportFilePrompt(std::unique_ptr<ExportFilePrompt> prompt) { FilePrompt = std::move(prompt); }
