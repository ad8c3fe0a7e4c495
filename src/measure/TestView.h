#pragma once
// What the measurement controller needs of its dialog. The form implements
// it; tests implement it with a recorder, so the controller runs without a
// display.
#include "measure/ResultRows.h"
#include "measure/TestSaving.h"

#include <string>
#include <vector>

namespace measure {

enum class Beep { Short, Long };

// The person block of the settings page.
struct PersonLabels {
    std::string Name;         // last name, a blank, first name
    std::string Age;          // "35 Jahre"
    std::string HeightTitle;  // "Größe:" or "Größe (ft,in)"
    std::string Height;       // "175 cm" or "5, 9"
    std::string Model;
};

class TestView {
public:
    virtual ~TestView() = default;
    // 0 guidelines, 1 test settings, 2 measuring, 3 results (the page of 2).
    virtual void ShowStep(int step) = 0;
    virtual void ShowPerson(const PersonLabels& labels) = 0;
    // The serial ports; `selected` is an index into `ports` or -1.
    virtual void ShowPorts(const std::vector<std::string>& ports, int selected) = 0;
    // The clothes weight: whole part and half-kilogram digit ("" in pounds).
    virtual void ShowClothesWeight(const std::string& whole, const std::string& half) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // The result rows; `measured` stops the busy animation.
    virtual void ShowResults(const std::vector<ResultRow>& rows, bool measured) = 0;
    virtual void SetContinueButton(bool enabled, const std::string& caption) = 0;
    // Starts or stops the 250 ms poll.
    virtual void SetMeasureTimer(bool running) = 0;
    // Plays without waiting for the end; does nothing without an audio output.
    virtual void PlayBeep(Beep beep) = 0;
    virtual bool RunSaveDialog(SaveEntries& entries) = 0;
    // Ends the modal run.
    virtual void CloseDialog() = 0;
};

}  // namespace measure
