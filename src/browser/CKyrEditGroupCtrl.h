#pragma once
// Runs the group dialog for one edit. The dialog writes into the given group
// only when it is closed with OK; storing it is the caller's business.
#include <memory>

class CKyrGroup;
class TEditGroupForm;

class CKyrEditGroupCtrl {
public:
    CKyrEditGroupCtrl();
    ~CKyrEditGroupCtrl();

    bool Edit(CKyrGroup* group);
    TEditGroupForm* GetForm() const { return Form.get(); }

private:
    std::unique_ptr<TEditGroupForm> Form;
};
