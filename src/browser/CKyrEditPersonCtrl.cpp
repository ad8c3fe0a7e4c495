/*
 * Owns the person dialog, which gets this controller to ask for country names and the unit
 * preference, and runs it modally for one person. A new person gets the defaults first.
 */
#include "browser/CKyrEditPersonCtrl.h"

#include "browser/TEditPersonForm.h"
#include "model/CKyrPerson.h"
#include "model/DBLMapper.h"
#include "model/DBTools.h"

CKyrEditPersonCtrl::CKyrEditPersonCtrl() : Form(std::make_unique<TEditPersonForm>(nullptr, this)) {}

CKyrEditPersonCtrl::~CKyrEditPersonCtrl() = default;

void CKyrEditPersonCtrl::SetNewPersonDefaults(CKyrPerson& person) {
    person.SetHeight(175);
    // Weight is in grams: 70000 is 70 kg.
    person.SetWeight(70000);
    person.SetDateOfBirth(platform::EncodeDate(1970, 1, 1));
    // The person keeps the stored name; the dialog shows its display name.
    person.SetCountry(DBTools::PreferredCountryCache);
}

bool CKyrEditPersonCtrl::Edit(CKyrPerson* person, bool isNew) {
    if (isNew) SetNewPersonDefaults(*person);
    Form->SetPersonData(*person);
    if (Form->exec() != QDialog::Accepted) return false;
    return Form->GetPersonData(*person);
}

std::vector<std::string> CKyrEditPersonCtrl::GetCountryNames() const { return DBLMapper::GetInstance().DisplayNames(); }

bool CKyrEditPersonCtrl::IsSIPreferred() const { return DBTools::SIPreferredFlag; }
