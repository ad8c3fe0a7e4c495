#pragma once
// The browser's search panel: the text, its case, starts-with or contains,
// the kind of item and the range of the search. It holds no logic: "Suche
// jetzt" (or Enter in the text) and "Suche stoppen" tell the form, which runs
// and stops the search on the browser controller.
#include <QWidget>

#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TSearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit TSearchPanel(QWidget* parent = nullptr);

    // What the search asks for, as the controller's search operations take it.
    struct Query {
        std::string Text;
        int Kind = 0;  // 0 all, 1 groups, 2 persons, 3 tests
        bool StartsWith = true;
        bool CaseSensitive = false;
        bool WholeDatabase = true;  // "Gesamte Datenbank", else "Nur Durchsuchen"
    };
    Query CurrentQuery() const;
    // While a search runs: "Suche stoppen" enabled, "Suche jetzt" not.
    void SetSearching(bool searching);

    QLineEdit* SearchNameEdit;
    QCheckBox* CaseSensitiveCheckBox;
    QButtonGroup* SerchStringOptionsRadioGroup;
    QComboBox* SearchTypeComboBox;
    QButtonGroup* SearchOptionsRadioGroup;
    QPushButton* SearchNowButton;
    QPushButton* StopSearchButton;

signals:
    void SearchRequested();
    void StopRequested();
};
