#pragma once
// What the browser needs of a controller whose form it docks into its lower
// panel (the analysis controllers): the form, its header panel, print and
// export for the main window's commands, and what it shows of the register,
// so that nothing deleted stays on screen.
#include "model/CKyrPerson.h"
#include "model/CKyrVavovuTest.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

class CKyrDockableCtrl {
public:
    // The register as it is now. A record counts as stored when its ID still
    // names the record with the same creation time: a later record may take
    // a freed ID.
    struct Register {
        std::function<bool(const CKyrCompleteVavovuTest&)> HasTest;
        std::function<bool(const CKyrPerson&)> HasPerson;
    };

    // What a view shows of the register, copied: a report preview made of the
    // view outlives it and its records, and must still tell when they are
    // gone. The copies keep no links, which would dangle once the records they
    // name are deleted; only their identities are read.
    class ShownRecords {
    public:
        void Add(const CKyrCompleteVavovuTest& test) { Tests.emplace_back(test).Person = nullptr; }
        void Add(const CKyrPerson& person) { Persons.emplace_back(person).Group = nullptr; }
        bool AnyDeleted(const Register& stored) const {
            return std::any_of(Tests.begin(), Tests.end(), [&](const auto& t) { return !stored.HasTest(t); }) ||
                   std::any_of(Persons.begin(), Persons.end(), [&](const auto& p) { return !stored.HasPerson(p); });
        }

    private:
        std::vector<CKyrCompleteVavovuTest> Tests;
        std::vector<CKyrPerson> Persons;
    };

    virtual ~CKyrDockableCtrl() = default;
    // The form to dock, or null.
    virtual QWidget* GetForm() = 0;
    // The panel recoloured while the docked view has the focus, or null.
    virtual QWidget* GetHeaderPanel() = 0;
    virtual bool CanExport() = 0;
    virtual bool CanPrint() = 0;
    virtual void Print(bool preview) = 0;
    virtual bool Export() = 0;

    // The tests and persons the view shows.
    virtual ShownRecords Shown() const { return {}; }
    // True when the view shows a test or a person that is no longer stored.
    bool ShowsDeleted(const Register& stored) const { return Shown().AnyDeleted(stored); }
    // The same view of what is left of it in the register, on the same page,
    // or null when that is no view (its only test, or fewer than two tests to
    // follow or compare). The browser docks it in place of this one.
    virtual std::unique_ptr<CKyrDockableCtrl> RemainingView(const Register& /*stored*/) const { return nullptr; }

    // Held while the controller's own code waits for the user (the chooser or
    // the file dialog of its print or export, a question of its view). A
    // change handled meanwhile must not delete or replace the controller
    // under that code: the browser marks it outdated instead and replaces it
    // once the code has returned.
    class Busy {
    public:
        explicit Busy(CKyrDockableCtrl& ctrl) : Ctrl(ctrl) { ++Ctrl.BusyDepth; }
        ~Busy() { --Ctrl.BusyDepth; }
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        CKyrDockableCtrl& Ctrl;
    };
    bool IsBusy() const { return BusyDepth > 0; }
    // What the view shows left the register while it was busy: it prints,
    // previews and exports nothing more.
    void MarkOutdated() { Outdated = true; }
    bool IsOutdated() const { return Outdated; }

private:
    int BusyDepth = 0;
    bool Outdated = false;
};
