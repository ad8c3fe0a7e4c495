#pragma once
// What the single-test, history, comparison and group reports share: the
// company block from the settings, the print line, the header picture, the
// colour of the header strips and the page footer.
#include "platform/DateTime.h"
#include "reports/ReportDocument.h"

#include <string>

class Settings;

// The [Company] texts as the title band prints them.
struct CompanyTexts {
    std::string Name, Address, Postal, Phone, Webpage, Email;
};
// Postal reads Postal + " " + City + ", " + Country.
CompanyTexts CompanyBlock(const Settings& settings);

// "Bericht gedruckt: 12.12.2024" for the day given.
std::string PrintedLine(platform::TDateTime day);

// The header strips' colour: light blue, or the alternative brand's salmon.
QColor HeaderStripColour(bool alternativeBrand);

// The company's logo: a file of the logo folder, named by the settings' file
// name (any folder part of it is dropped), read as PNG. Null without a file of
// that name; null with `error` set when the file is no readable PNG image.
QImage LoadLogo(const std::string& fileName, std::string& error);

// The header picture: the company's logo, else the built-in picture, which
// the alternative brand always keeps. An unreadable logo file is reported
// (message box) and the report goes on with the built-in picture.
QImage HeaderPicture(const Settings& settings, bool alternativeBrand);

// The page footer band, 718 wide and 28 high: a contact line and a copyright
// line, small and right-aligned.
ReportBand PageFooterBand();
