#pragma once
// The ID a new row is stored under. IDs are the table's largest plus one, in
// this program as in the others of the family; a record that another program
// deletes leaves behind what refers to its ID (a group its persons, a person
// its tests in every program's test table and its web links, a test its detail
// rows). The next record given that ID would take all of it over: the tests
// shown as its own, the member's height and results sent to it. So the new row
// takes the first ID from the largest plus one up that nothing in the file
// refers to; the rows left behind stay as they are (they may be another
// program's, and a measurement is never deleted on a guess).
#include <string>

class CaKyrDatabase;

namespace db {

// For a row of "Groups", "Persons" or "VavovuTests" (any spelling of the
// name); other tables have no references and get the largest plus one. 0 when
// the file could not be read (the engine's reason is the connection's
// message). Called under the insert's write lock, so that no reference can
// arrive between the choice and the insert.
int FreeId(CaKyrDatabase& database, const std::string& table);

}  // namespace db
