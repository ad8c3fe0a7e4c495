#pragma once
// The tables that record who shares the file: "TestReferences" (which program
// keeps its tests in which table) and "SoftwareVersion" (the version of each
// program that last opened it).
#include "db/CKyrTestref.h"
#include "db/CaKyrDatabase.h"
#include "model/CKyrPerson.h"

#include <optional>
#include <vector>

class CKyrTestrefDataCtrl {
public:
    explicit CKyrTestrefDataCtrl(CaKyrDatabase* database);

    // Gives the reference its new ID (and Created when it was 0) once stored.
    bool Insert(CKyrTestref& ref);
    bool Delete(const CKyrTestref& ref);
    bool LoadAll(std::vector<CKyrTestref>& refs);
    // Keeps the references whose table exists; the rows of references whose
    // table is gone are deleted.
    bool PruneReferences(std::vector<CKyrTestref>& refs);
    // Whether the person has rows in the reference's table: false when that
    // table does not exist or has no "PersonID" column; no value when the file
    // could not be asked, so that a caller never takes a failed look for "none".
    std::optional<bool> PersonHasTests(const CKyrTestref& ref, const CKyrPerson& person);
    bool CreateTable();

private:
    CaKyrDatabase* Database;  // borrowed
};

class CKyrVersionDataCtrl {
public:
    explicit CKyrVersionDataCtrl(CaKyrDatabase* database);

    bool Insert(const std::string& software, const std::string& version);
    bool Update(const std::string& software, const std::string& version);
    // Sets `version` from the software's row (the last one when there are
    // several); leaves it as it was without one. `found` tells which.
    bool GetVersion(const std::string& software, std::string& version, bool* found = nullptr);
    bool CreateTable();

private:
    CaKyrDatabase* Database;  // borrowed
};
