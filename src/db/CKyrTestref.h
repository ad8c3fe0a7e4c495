#pragma once
// One row of "TestReferences": a program that shares the file keeps its
// tests in the named table.
#include "platform/DateTime.h"

#include <string>

class CKyrTestref {
public:
    bool SetId(int v) { ID = v; return true; }
    bool SetSoftware(const std::string& v) { Software = v; return true; }
    bool SetTableName(const std::string& v) { TableName = v; return true; }
    bool SetCreated(platform::TDateTime v) { Created = v; return true; }

    int ID = 0;
    std::string Software;
    std::string TableName;  // has an integer column "PersonID"
    platform::TDateTime Created = 0;
};
