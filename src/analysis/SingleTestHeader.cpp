/*
 * Copies a test's names, dates and notes into the header texts, formatting the creation date and
 * the person's name and birth date.
 */
#include "analysis/SingleTestHeader.h"

#include "model/CKyrVavovuTest.h"
#include "platform/StringTable.h"

SingleTestHeader MakeSingleTestHeader(const CKyrCompleteVavovuTest& test) {
    SingleTestHeader h;
    h.TestName = test.Name;
    h.Supervisor = test.Supervisor;
    h.Date = platform::DateTimeText(test.Created);
    if (test.Person) {
        h.PersonTested = test.Person->LastName + " " + test.Person->FirstName;
        // 0 is the empty date of a person whose birth date nobody entered.
        if (test.Person->DateOfBirth != 0) h.DateBirth = platform::DateToStr(test.Person->DateOfBirth);
    }
    // Any gender other than "M" gets text 7105.
    h.Sex = platform::LoadStr(test.Gender == "M" ? 7104 : 7105);
    h.Info = test.AdditionalInfo + "\n";
    h.Caption = "Viewing Single Test - " + h.Date;
    return h;
}
