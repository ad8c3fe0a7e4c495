#include "browser/BrowserMenuStates.h"

CKyrMenuStates MenuStatesFor(int k, int infoPanelKind) {
    CKyrMenuStates s;
    s.DeleteEnabled = k > 0;
    s.DeleteDown = k == 0;
    s.PerformTest = k >= 2;
    // The basket and the search results compare every test they list,
    // whatever is selected in them.
    s.Trainer = k >= 1 || infoPanelKind == -2 || infoPanelKind == -1;
    s.Compare = k >= 1;
    s.AddGroup = true;
    s.GroupCommands = k == 1;
    s.PersonCommands = k == 2;
    return s;
}
