// Until the main window exists, the program loads its settings and the string
// table and tells where its files are.
#include "model/Settings.h"
#include "platform/Paths.h"
#include "platform/StringTable.h"

#include <iostream>

int main() {
    Settings& settings = Settings::GetInstance();
    if (!settings.LastError().empty()) std::cerr << settings.LastError() << '\n';
    std::cout << "Nimbara\n"
              << "  settings: " << settings.File().string() << '\n'
              << "  database: " << settings.GetDatabasePath() << '\n'
              << "  brand:    " << platform::BrandFile().string() << '\n';
    return 0;
}
