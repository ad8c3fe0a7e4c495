#pragma once
// What the browser controllers need of the browser form. The form implements
// it; tests implement it with a recorder, so the controllers run without a
// display. The tree and the content list are the controller's item models,
// which the form's views show.
#include <string>
#include <vector>

class CKyrGroup;
class CKyrPerson;
class QModelIndex;
class QWidget;

// The texts of the info panel beside the content list.
struct CKyrBrowserInfo {
    int InfoPanelKind = 0;  // -2 basket, -1 search results, 0 database, 1 group, 2 person
    std::string DatabaseVersion;
    std::string DBLocation;
    std::string GroupCount, PersonCount, TestCount;
    std::string GroupName, GroupContactPerson, GroupsPersonCount, GroupsTestCount;
    std::string PersonFullName, PersonPhone, PersonEmail, PersonsTestCount;
    std::string ObjectsInContainer;
};

class CKyrBrowserView {
public:
    virtual ~CKyrBrowserView() = default;
    // The form itself, for the main window's client area.
    virtual QWidget* Widget() = 0;
    // The controller is going; the form must not call it any more.
    virtual void DetachController() = 0;
    virtual void ShowInfo(const CKyrBrowserInfo& info) = 0;
    virtual void ShowBrowserPanel(bool visible) = 0;
    // 0 the tree, 1 the search panel, 2 the basket panel.
    virtual void ShowModePanel(int mode) = 0;
    // The three mode buttons of the main window: `mode` down, the others up; -1 all up.
    virtual void SetModeButtons(int mode) = 0;
    virtual void SetUpButtonEnabled(bool enabled) = 0;
    virtual void SetHistoryButtons(bool backEnabled, bool forwardEnabled) = 0;
    // A search of the whole database starts (true) or ends (false).
    virtual void ShowSearching(bool /*searching*/) {}
    // The entries of the Back and Forward buttons' menus, nearest first.
    virtual void ShowHistory(const std::vector<std::string>& /*back*/, const std::vector<std::string>& /*forward*/) {}
    virtual void ExpandNode(const QModelIndex& node) = 0;
    virtual void FocusTree() = 0;
    // The content list in its present view style takes the keyboard focus.
    virtual void FocusList() {}
    // Shows the lower panel with the form in it (null: the panel stays empty).
    virtual void DockForm(QWidget* form) = 0;
    // Puts `form` in the place of the docked form, which is deleted right
    // after: the panel keeps its size and visibility, and the new form gets
    // the focus only when the old one had it.
    virtual void RedockForm(QWidget* form) { DockForm(form); }
    virtual void HideLowerView() = 0;
    virtual void HighlightLowerView(QWidget* headerPanel, bool active) = 0;
    // The modal editors; true when closed with OK and the record was filled.
    virtual bool EditGroup(CKyrGroup& group) = 0;
    virtual bool EditPerson(CKyrPerson& person, bool isNew) = 0;
};
