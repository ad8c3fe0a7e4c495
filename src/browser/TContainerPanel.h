#pragma once
// The browser's basket panel: its title and the filter of the listed kinds
// ("Verknüpfungsfilter": all, groups, persons, tests). Choosing a filter is
// told through FilterChosen; the form hands it to the browser controller.
#include <QWidget>

class QButtonGroup;

class TContainerPanel : public QWidget {
    Q_OBJECT
public:
    explicit TContainerPanel(QWidget* parent = nullptr);

    QButtonGroup* ContainerNodesRadioGroup;

signals:
    void FilterChosen(int filter);
};
