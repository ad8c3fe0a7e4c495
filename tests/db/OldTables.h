/*
 * Lists the column layouts of the old tables as PxColumn entries (name, pxlib field type, field
 * length) and builds the text values that ParadoxWriter::Add takes for them. Add maps values to
 * columns by position, so each row helper must give its values in the order of its layout. W turns
 * UTF-8 literals into the Windows-1252 bytes held in alpha and memo fields.
 */
#pragma once
// The layouts of the old program's four Paradox tables, for tests and
// benchmarks that write an old database with ParadoxWriter.
#include "ParadoxWriter.h"
#include "platform/Cp1252.h"

// Every layout in this header has a memo column, so each writer built from one also creates the
// .MB file. Created takes "YYYY-MM-DD HH:MM:SS" text.
inline const std::vector<PxColumn> kOldGroups = {
    {"ID", pxfLong, 4},           {"Name", pxfAlpha, 40},         {"ContactFirstName", pxfAlpha, 30},
    {"ContactLastName", pxfAlpha, 30}, {"ContactPhone", pxfAlpha, 20}, {"AdditionalInfo", pxfMemoBLOb, 20},
    {"ContactEmail", pxfAlpha, 40}, {"Created", pxfTimestamp, 8}};
inline const std::vector<PxColumn> kOldPersons = {
    {"ID", pxfLong, 4},         {"GroupID", pxfLong, 4},      {"FirstName", pxfAlpha, 30},
    {"LastName", pxfAlpha, 30}, {"StreetAddress", pxfAlpha, 40}, {"PostCode", pxfAlpha, 10},
    {"Town", pxfAlpha, 30},     {"Country", pxfAlpha, 30},    {"Phone", pxfAlpha, 20},
    {"Email", pxfAlpha, 40},    {"Sex", pxfAlpha, 1},         {"DateOfBirth", pxfDate, 4},
    {"Weight", pxfNumber, 8},   {"Height", pxfShort, 2},      {"AdditionalInfo", pxfMemoBLOb, 20},
    {"Created", pxfTimestamp, 8}};
inline const std::vector<PxColumn> kOldBCTest = {
    {"Id", pxfLong, 4},       {"Supervisor", pxfAlpha, 30}, {"Info", pxfMemoBLOb, 20},
    {"CreationDateTime", pxfAlpha, 30}, {"Gender", pxfAlpha, 1}, {"BodyType", pxfAlpha, 1},
    {"Height", pxfShort, 2},  {"Weight", pxfShort, 2},      {"Impedance", pxfShort, 2},
    {"Fat", pxfNumber, 8},    {"FatMass", pxfNumber, 8},    {"FFM", pxfNumber, 8},
    {"TBW", pxfNumber, 8},    {"Age", pxfShort, 2},         {"BMI", pxfNumber, 8},
    {"BMR", pxfNumber, 8}};
inline const std::vector<PxColumn> kOldVB610 = {
    {"Id", pxfLong, 4}, {"TestData", pxfMemoBLOb, 30}, {"Supervisor", pxfAlpha, 30}, {"Info", pxfMemoBLOb, 20}};

// Windows-1252 bytes of a UTF-8 literal, as the old tables hold text.
inline std::string W(const std::string& utf8) { return platform::Utf8ToCp1252(utf8); }

// "?DD/MM/YY   HH:MM  " and the 36 values of a VB-610 test, ended by CR LF.
inline std::string VB610Memo(const std::string& when, const std::string& weight = "80.5") {
    // The X is followed directly by when, so when must bring its own trailing spaces. Weight is
    // the fourth of the 36 values and is 80.5 unless given.
    return "X" + when + "0,1,180," + weight +
           ",20.5,16.5,64.0,47.0,40,24.8,7800,500,250,251,320,321,"
           "21.5,3.5,10.5,10.0,22.5,3.6,10.6,10.1,23.5,0.9,3.1,2.9,24.5,1.0,3.2,3.0,25.5,8.5,30.5,28.25\r\n";
}

// Gives the 16 values of kOldBCTest in its column order: when goes into the alpha column
// CreationDateTime and info into the memo Info. An empty info leaves that field null.
inline std::vector<std::string> VX250Row(const std::string& id, const std::string& when, const std::string& info = "") {
    return {id, W("Jürgen"), info, when, "F", "S", "168", "65", "520", "28.5", "18.5", "46.5", "34.0", "33",
            "23.0", "6100"};
}

