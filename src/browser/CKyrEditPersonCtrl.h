#pragma once
// Runs the person dialog for one edit. The dialog writes into the given person
// only when it is closed with OK; storing it is the caller's business.
#include <memory>
#include <string>
#include <vector>

class CKyrPerson;
class TEditPersonForm;

class CKyrEditPersonCtrl {
public:
    CKyrEditPersonCtrl();
    ~CKyrEditPersonCtrl();

    // A new person first gets the defaults 175 cm, 70 kg, born 1 January 1970,
    // the preferred country; they stay even when the dialog is cancelled.
    bool Edit(CKyrPerson* person, bool isNew);
    static void SetNewPersonDefaults(CKyrPerson& person);

    std::vector<std::string> GetCountryNames() const;
    bool IsSIPreferred() const;
    TEditPersonForm* GetForm() const { return Form.get(); }

private:
    std::unique_ptr<TEditPersonForm> Form;
};
