#pragma once
// The browser form: on the left the tree, the search panel or the basket panel;
// on the right the info panel about the selection beside the content list; at
// the bottom the panel into which an analysis view is docked. It only presents:
// every event goes to the browser controller, which drives it through
// CKyrBrowserView.
#include "browser/CKyrBrowserView.h"

#include <QWidget>

#include <functional>

class CaKyrDBBrowserCtrl;
class QAbstractItemView;
class QFrame;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QUrl;
class CKyrBrowserTreeView;
class ElidedLabel;
class TContainerPanel;
class TSearchPanel;

class TBaseDBBrowserForm : public QWidget, public CKyrBrowserView {
    Q_OBJECT
public:
    explicit TBaseDBBrowserForm(CaKyrDBBrowserCtrl* controller, QWidget* owner = nullptr);
    ~TBaseDBBrowserForm() override;

    // The main window's buttons that drive the browser: the three mode buttons,
    // Up, Back, Forward and the list-view style button.
    void SetToolButtons(QToolButton* database, QToolButton* search, QToolButton* up, QToolButton* back,
                        QToolButton* forward, QToolButton* views, QToolButton* container);
    QMenu* GetViewsMenu() const { return ViewListViewPopupMenu; }
    // 0 large icons, 1 small icons, 2 list, 3 details.
    void SetViewStyle(int style);
    int ViewStyle() const { return ViewStyle_; }
    // The list's popup menu for the panel kind and the selected item's kind (-1 none).
    QMenu* ListMenuFor(int infoPanelKind, int itemKind) const;
    QAbstractItemView* CurrentListView() const;

    // CKyrBrowserView
    QWidget* Widget() override { return this; }
    void DetachController() override;
    void ShowInfo(const CKyrBrowserInfo& info) override;
    void ShowBrowserPanel(bool visible) override;
    void ShowModePanel(int mode) override;
    void SetModeButtons(int mode) override;
    void SetUpButtonEnabled(bool enabled) override;
    void SetHistoryButtons(bool backEnabled, bool forwardEnabled) override;
    void ShowHistory(const std::vector<std::string>& back, const std::vector<std::string>& forward) override;
    void ShowSearching(bool searching) override;
    void ExpandNode(const QModelIndex& node) override;
    void FocusTree() override;
    void FocusList() override;
    void DockForm(QWidget* form) override;
    void RedockForm(QWidget* form) override;
    void HideLowerView() override;
    void HighlightLowerView(QWidget* headerPanel, bool active) override;
    bool EditGroup(CKyrGroup& group) override;
    bool EditPerson(CKyrPerson& person, bool isNew) override;

    // Components, by the names the program has always used.
    QFrame* BrowserPanel;
    QLabel* BrowserLabel;
    QToolButton* MoreSpeedButton;
    QToolButton* SpeedButton1;  // closes the browser panel
    CKyrBrowserTreeView* TreeView;
    TSearchPanel* SearchPanel;
    TContainerPanel* ContainerPanel;
    QSplitter* ViewVerticalSplitter;
    QSplitter* HorizontalViewSplitter;  // between the upper view and the docked view
    QWidget* ViewPanel;
    QWidget* SearchResultScrollBox;
    QPushButton* Button1;  // "Neue Gruppe hinzufügen" beside the search results
    QWidget* InfoViewScrollBox;
    QWidget* DatabaseViewPanel;
    QLineEdit* DatabaseVersionEdit;
    QLineEdit* DBLocationEdit;
    QLabel *GroupCountLabel, *PersonCountLabel, *TestCountLabel;
    QPushButton* AddNewGroupButton;
    QWidget* GroupViewPanel;
    QLineEdit *GroupNameEdit, *GroupContactPersonEdit;
    QLabel *GroupsPersonCountLabel, *GroupsTestCountLabel;
    QPushButton *EditGroupButton, *RemoveGroupButton, *AddPersonButton, *GroupHistoryButton;
    QWidget* PersonViewPanel;
    QLineEdit *PersonFullNameEdit, *PersonPhoneEdit;
    ElidedLabel* PersonEmailLabel;
    QLabel* PersonsTestCountLabel;
    QPushButton *EditPersonButton, *RemovePersonButton, *ViewAllButton;
    QWidget* ContainerViewPanel;
    QLabel* ObjectsInContainerLabel;
    QPushButton *ClearContainerButton, *RemoveDuplicatesButton;
    QStackedWidget* ContentsListView;  // the details view and the icon view of one list
    QTreeView* ContentsDetailsView;
    QListView* ContentsIconView;
    QFrame* LowerViewPanel;
    QWidget* ClosePanel;
    QToolButton* CloseLowerSpeedButton;

    QMenu *ViewListViewPopupMenu, *ContentsListViewPopupMenu, *GroupPopupMenu, *PersonPopupMenu, *TestPopupMenu,
        *GroupInContainerPopupMenu, *PersonInContainerPopupMenu, *TestInContainerPopupMenu,
        *ContentsListViewInContainerPopupMenu, *DBOptionsPopupMenu;
    QAction* SendToKyrQuorvexMenuItem;
    QAction* ChangeDatabase1;
    // Hands the database folder to the desktop's opener; tests replace it.
    std::function<bool(const QUrl&)> OpenUrl;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildBrowserPanel();
    void BuildViewPanel();
    void BuildInfoPanels();
    void BuildMenus();
    void FillHistoryMenu(QToolButton* button, const std::vector<std::string>& captions, bool back);
    void OpenDatabaseFolder();
    void BuildListViews();
    void ListChanged();
    void FitListColumns();
    QMenu* BuildViewMenu(QMenu* parent, bool tick);
    QMenu* BuildArrangeMenu(QMenu* parent, const char* byName);
    void SetListIcons(bool container);
    void ContentsListViewContextMenu(const QPoint& pos);
    void SearchNowButtonClick();
    void RemovefromContainerItemClick();
    void TestPopupMenuPopup();
    void LowerViewFocusChanged(QWidget* old, QWidget* now);
    int SelectedRow() const;
    bool ViewKeyPress(bool tree, int key);

    CaKyrDBBrowserCtrl* Controller;  // not owned; null once it is gone
    int ViewStyle_ = 3;
    QList<QAction*> ViewStyleItems_;  // ticked with the style, two per style
    QToolButton* ModeButtons_[3] = {};
    QToolButton *UpButton_ = nullptr, *BackButton_ = nullptr, *ForwardButton_ = nullptr;
    bool Searching_ = false;
    enum class SearchFit { None, Due, Done } SearchFit_ = SearchFit::None;  // of the running search's first results
};
