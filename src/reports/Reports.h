#pragma once
// Connects the analysis controllers' print commands to the report forms.
class QPrinter;

// The reports print on `chosenPrinter`, the printer of the printer set-up,
// which must outlive every analysis controller.
void InstallReports(QPrinter& chosenPrinter);
