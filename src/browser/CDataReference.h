#pragma once
// One item of the browser by kind and ID: 0 the database root, 1 a group, 2 a
// person, 3 a test. The selection, the list, the basket and the history hold
// these and look the object up when they use it, so that a reload or a change
// made by another program never leaves them pointing at freed data.
struct CDataReference {
    int Kind = 0;
    int ID = -1;

    bool operator==(const CDataReference&) const = default;
};
