#pragma once
// What the main window's commands may do for the browser's selection: the kind
// (0 database, 1 group, 2 person, 3 test) and the panel the browser shows
// (-2 the basket, -1 the search results).
struct CKyrMenuStates {
    bool DeleteEnabled = false;   // DeleteToolButton
    bool DeleteDown = false;      // drawn pressed while the database is selected
    bool PerformTest = false;     // PerformTestToolButton, PerformTestItem, AddTestManuallyItem
    bool Trainer = false;         // TrainerToolButton ("Vergleiche")
    bool Compare = false;         // Compare1
    bool AddGroup = true;         // AddGroupItem
    bool GroupCommands = false;   // RemoveGroupItem, ViewEditGroupItem, AddPersonItem
    bool PersonCommands = false;  // RemovePersonItem, ViewEditPersonItem

    bool operator==(const CKyrMenuStates&) const = default;
};

CKyrMenuStates MenuStatesFor(int selectionKind, int infoPanelKind);
