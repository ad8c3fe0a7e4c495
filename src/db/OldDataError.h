#pragma once
// A table, row or value of the old Paradox database that cannot be read. The
// text names the table, the row and the column as far as they are known; the
// import stops with it.
#include <stdexcept>
#include <string>

class OldDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
