#pragma once
// The printer chosen in the printer set-up; reports print on it.
class QPrinter;

QPrinter& AppPrinter();
