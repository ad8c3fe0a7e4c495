#pragma once
// Copies groups, persons and tests from one data manager's file into
// another's, adding only what the destination lacks: a group matches by name
// and contact, a person by names, sex and birth date within the matching
// group, a test by name, creation time and model. Nothing is overwritten or
// deleted; every record added gets the destination's own IDs.
#include "db/CKyrBDataManager.h"

#include <functional>
#include <string>
#include <vector>

class CKyrDatabaseCopier {
public:
    struct Progress {
        int Group = 0, Groups = 0;    // 1-based number of the source group, of how many
        int Person = 0, Persons = 0;  // the same for the person within its group
    };
    struct Result {
        int Groups = 0, Persons = 0, Tests = 0;  // records added
        // What could not be read or stored, one line each; the rest was copied.
        std::vector<std::string> Failures;
        bool Ok() const { return Failures.empty(); }
    };

    CKyrDatabaseCopier(CKyrBDataManager& source, CKyrBDataManager& destination)
        : Source(source), Destination(destination) {}

    // Called once per person, before its tests are copied. It may poll.
    void SetProgressCallback(std::function<void(const Progress&)> callback) { OnProgress = std::move(callback); }

    Result Copy();

private:
    CKyrGroup* Counterpart(CKyrGroup& group, Result& result);
    CKyrPerson* Counterpart(CKyrPerson& person, CKyrGroup& group, Result& result);
    // The destination's records are named by ID and creation time.
    void CopyMembers(const std::vector<int>& members, int targetId, double targetCreated, Progress& progress, Result& result);
    void CopyTests(CKyrPerson& from, int toId, double toCreated, Result& result);

    CKyrBDataManager& Source;
    CKyrBDataManager& Destination;
    std::function<void(const Progress&)> OnProgress;
};
