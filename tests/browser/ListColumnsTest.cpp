// The content list's columns share its width by what they hold: a long group
// name in "Besitzer" is shown whole while "Name" has room to spare.
#include "BrowserFixture.h"

#include "browser/ListColumnWidths.h"
#include "browser/TBaseDBBrowserForm.h"
#include "support/StateWait.h"

#include <QHeaderView>
#include <numeric>
#include <QTest>
#include <QTreeView>

TEST(ListColumnWidths, ShareTheRoomByWhatTheyNeed) {
    const struct {
        const char* what;
        std::vector<int> wanted;
        int room;
        std::vector<int> widths;
    } cases[] = {
        {"all fit: the name column takes the rest", {120, 210, 110, 130}, 1000, {550, 210, 110, 130}},
        {"exactly the room", {100, 100, 100, 100}, 400, {100, 100, 100, 100}},
        {"too narrow: the small ones keep theirs", {400, 300, 90, 130}, 700, {240, 240, 90, 130}},
        {"too narrow for all: equal shares", {400, 400, 400, 400}, 402, {100, 100, 101, 101}},
        {"no room", {50, 60}, 0, {0, 0}},
        {"no columns", {}, 300, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int> widths = ShareListRoom(c.wanted, c.room, 0);
        EXPECT_EQ(widths, c.widths);
        if (!c.wanted.empty() && c.room > 0) {
            EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0), c.room);
        }
    }
}

namespace {

// The form at the width its list has in the main window, maximised on a
// laptop (1366) and on a desktop screen (1920).
class ListColumnsTest : public BrowserTest {
protected:
    void Show(int width) {
        form = std::make_unique<TBaseDBBrowserForm>(ctrl.get());
        form->resize(width, 690);
        form->show();
        LayoutAndPaint();
    }
    void TearDown() override {
        form.reset();
        BrowserTest::TearDown();
    }
    // Every column shows its widest text whole.
    void ExpectEveryTextWhole() {
        QTreeView* list = form->ContentsDetailsView;
        const QAbstractItemView* view = list;  // the tree view hides its measure
        QHeaderView* header = list->header();
        int sum = 0;
        for (int c = 0; c < header->count(); ++c) {
            SCOPED_TRACE(c);
            EXPECT_GE(header->sectionSize(c), view->sizeHintForColumn(c));
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QString text = list->model()->index(row, c).data().toString();
                EXPECT_GT(header->sectionSize(c), list->fontMetrics().horizontalAdvance(text)) << text.toStdString();
            }
            sum += header->sectionSize(c);
        }
        EXPECT_EQ(sum, list->viewport()->width());  // no room wasted, none beyond the edge
    }
    std::unique_ptr<TBaseDBBrowserForm> form;
};

}  // namespace

TEST_F(ListColumnsTest, LongOwnersAreShownWholeAtLaptopAndDesktopWidths) {
    yoga->SetName("Rückenfit Montag Abendkurs 18:30 Uhr Halle 2");
    ASSERT_TRUE(data->UpdateGroup(*yoga));
    CKyrPerson* hans = Person(yoga, "Müller-Lüdenscheidt", "Hans-Joachim");
    Test(hans, "HM 12.03.2025 - 1", platform::EncodeDateTime(2025, 3, 12, 9, 0, 0));
    ctrl->BuildTree(-1);
    for (const int width : {1366, 1920}) {
        SCOPED_TRACE(width);
        Show(width);
        Select(1, yoga->ID);  // persons, owned by the group
        LayoutAndPaint();
        ASSERT_EQ(ctrl->ListModel().Item(0).Owner, "Rückenfit Montag Abendkurs 18:30 Uhr Halle 2");
        ExpectEveryTextWhole();
        EXPECT_GT(form->ContentsDetailsView->header()->sectionSize(1), 100);
        Select(2, hans->ID);  // tests, owned by the person
        LayoutAndPaint();
        ExpectEveryTextWhole();
        form.reset();
    }
}

// The room shrinks below what all need: no column is squeezed under an equal
// share for another, and the list never grows beyond its edge.
TEST_F(ListColumnsTest, ANarrowListSharesItsRoom) {
    yoga->SetName("Rückenfit Montag Abendkurs 18:30 Uhr Halle 2 mit Anmeldung über die Theke");
    ASSERT_TRUE(data->UpdateGroup(*yoga));
    ctrl->BuildTree(-1);
    Show(900);
    Select(1, yoga->ID);
    LayoutAndPaint();
    QTreeView* list = form->ContentsDetailsView;
    QHeaderView* header = list->header();
    int sum = 0;
    for (int c = 0; c < header->count(); ++c) sum += header->sectionSize(c);
    EXPECT_EQ(sum, list->viewport()->width());
    const QAbstractItemView* view = list;
    EXPECT_GE(header->sectionSize(0), std::min(view->sizeHintForColumn(0), list->viewport()->width() / 4));
    // Wider again, every text is whole.
    form->resize(1650, 690);
    LayoutAndPaint();
    ExpectEveryTextWhole();
}
