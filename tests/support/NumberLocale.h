#pragma once
// Views, reports and exports show numbers with the decimal separator of the
// process locale, which the program takes from the desktop at start. A test
// that checks such text sets the locale it expects for its scope, so that it
// gives the same result whatever LANG or LC_ALL the suite runs under.
#include <clocale>
#include <string>

class NumberLocale {
public:
    explicit NumberLocale(const char* name)
        : saved_(std::setlocale(LC_NUMERIC, nullptr)), active_(std::setlocale(LC_NUMERIC, name) != nullptr) {}
    ~NumberLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
    NumberLocale(const NumberLocale&) = delete;
    NumberLocale& operator=(const NumberLocale&) = delete;
    // False when the system lacks the locale (the old one then stays).
    bool Active() const { return active_; }

private:
    std::string saved_;
    bool active_;
};

// The decimal point of the C locale.
class PointNumbers : public NumberLocale {
public:
    PointNumbers() : NumberLocale("C") {}
};

// The decimal comma of a German desktop.
class GermanNumbers : public NumberLocale {
public:
    GermanNumbers() : NumberLocale("de_DE.UTF-8") {}
};
