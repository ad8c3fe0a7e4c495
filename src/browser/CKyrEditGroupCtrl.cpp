/*
 * Owns the group dialog and runs it modally for one group, copying the group in and, on OK, back
 * out.
 */
#include "browser/CKyrEditGroupCtrl.h"

#include "browser/TEditGroupForm.h"

CKyrEditGroupCtrl::CKyrEditGroupCtrl() : Form(std::make_unique<TEditGroupForm>()) {}

CKyrEditGroupCtrl::~CKyrEditGroupCtrl() = default;

bool CKyrEditGroupCtrl::Edit(CKyrGroup* group) {
    Form->SetGroupData(*group);
    if (Form->exec() != QDialog::Accepted) return false;
    return Form->GetGroupData(*group);
}
