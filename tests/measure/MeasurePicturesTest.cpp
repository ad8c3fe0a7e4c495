// Pictures of the measurement dialog's steps, its result page, the save dialog
// and manual entry, taken on a real X server (Xvfb) into NIMBARA_SCREENSHOT_DIR.
#include "DialogScript.h"
#include "../devices/AnalyserSimulator.h"
#include "../devices/ResultLineSupport.h"
#include "MeasureFixture.h"
#include "measure/TManualDataInputForm.h"
#include "measure/TSaveTestForm.h"
#include "measure/TTestForm.h"
#include "model/DBTools.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// The directory defaults to the system temp directory; for example, "1-guidelines" is saved as
// <dir>/measure-1-guidelines.png.
QString Picture(const char* name) {
    return qEnvironmentVariable("NIMBARA_SCREENSHOT_DIR", QDir::tempPath()) + "/measure-" + name + ".png";
}

class MeasurePictures : public MeasureTest {
protected:
    // Takes the picture of `w` once `ready` holds.
    static void Shoot(Script& s, const char* name, QWidget* w, std::function<bool()> ready) {
        // The name is captured as a raw pointer, so the string literals passed in must outlive the
        // script. A failed save is marked as a test failure, but the script goes on.
        s.Add(std::string("picture ") + name, std::move(ready),
              [w, name] { EXPECT_TRUE(w->grab().save(Picture(name))) << name; });
    }
};

TEST_F(MeasurePictures, MeasurementDialogSteps) {
    AnalyserSimulator sim;
    sim.Run();
    Settings::GetInstance().SetComPort(sim.PortPath());
    TTestForm form(data.get(), person);
    // The lister offers a device path besides the simulator's port, so the settings page shows a
    // choice of two ports.
    form.Controller().SetPortLister([&] { return std::vector<std::string>{"/dev/ttyUSB0", sim.PortPath()}; });
    Script s;
    Shoot(s, "1-guidelines", &form, [&] { return form.isVisible(); });
    // Steps whose condition is always true run as soon as the step before them is done.
    s.Add("to settings", [] { return true; }, [&] { form.ContinueBitBtn->click(); });
    s.Add("waist", [&] { return form.Controller().Step() == 1; }, [&] {
        form.WaistEdit->setText("78");
        form.HipEdit->setText("96");
    });
    Shoot(s, "2-settings", &form, [] { return true; });
    s.Add("start", [] { return true; }, [&] { form.ContinueBitBtn->click(); });
    Shoot(s, "3-step-on", &form, [&] { return form.Label26->text() == "AUF DIE wAAGE STEHEN"; });
    s.Add("weight prompt", [] { return true; }, [&] { sim.Send("64.5kg\n"); });
    s.Add("grips", [&] { return form.Label26->text() == "GRIFFE UMFASSEN"; }, [&] { sim.Send("ZI0\nZI1\n"); });
    Shoot(s, "4-stage", &form, [&] { return form.Label26->text() == "MESSE RUMPF"; });
    s.Add("result", [] { return true; }, [&] {
        // The result line is keyed for "VM-890", although the fixture's model may differ.
        sim.Send(KeyedLine({{"Bt", "0"}, {"GE", "2"}, {"AG", "40"}, {"Hm", "168.0"}, {"Pt", "1.0"}, {"Wk", "64.5"},
                            {"FW", "27.3"}, {"fW", "17.6"}, {"MW", "46.9"}, {"wW", "33.8"}, {"MI", "22.9"},
                            {"IF", "6"}, {"rb", "5800"}, {"rA", "38"}},
                           "VM-890", "\n"));
    });
    // The continue button relabelled "Sichern" shows that the result page is up.
    Shoot(s, "5-result", &form, [&] { return form.ContinueBitBtn->text() == "Sichern"; });
    s.Add("save", [] { return true; }, [&] { form.ContinueBitBtn->click(); });
    s.Add("save dialog", [] { return qobject_cast<TSaveTestForm*>(QApplication::activeModalWidget()) != nullptr; },
          [] {
              auto* d = qobject_cast<TSaveTestForm*>(QApplication::activeModalWidget());
              d->SupervisorEdit->setText("Jana");
              EXPECT_TRUE(d->grab().save(Picture("6-save")));
              d->SaveTestBitBtn->click();
          });
    // The script is started after show() and before exec(), so its steps run inside the dialog's
    // modal loop, and exec() returns once the save has closed the dialog.
    form.show();
    s.Start();
    form.exec();
    EXPECT_TRUE(s.Stuck().empty()) << s.Stuck();
    // On failure, the messages the recorder caught are printed to explain why nothing was saved.
    EXPECT_TRUE(form.Saved()) << ::testing::PrintToString(messages.recorder->texts);
}

TEST_F(MeasurePictures, ManualEntry) {
    TManualDataInputForm form(data.get(), person);
    Script s;
    // setText bypasses the key filter, so the point is accepted here as written.
    s.Add("fat", [&] { return form.isVisible(); }, [&] { form.FatEdit->setText("27.5"); });
    Shoot(s, "7-manual-input", &form, [] { return true; });
    s.Add("continue", [] { return true; }, [&] { form.ContinueBitBtn->click(); });
    Shoot(s, "8-manual-computed", &form, [&] { return form.SaveBitBtn->isEnabled(); });
    // reject() ends the exec() below once the second picture has been taken.
    s.Add("close", [] { return true; }, [&] { form.reject(); });
    form.show();
    s.Start();
    form.exec();
    EXPECT_TRUE(s.Stuck().empty()) << s.Stuck();
    // The BMR field is filled only by "Fortsetzen >>", so this checks that the computation ran.
    EXPECT_FALSE(form.BMREdit->text().isEmpty());
}

}  // namespace
