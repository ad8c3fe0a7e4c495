#pragma once
// The body silhouette of the segmental page with the five segment values
// beside it: the picture a trainer shows a member instead of the bar chart.
// The person is seen from behind, so the right side is on the right.
#include "analysis/ChartData.h"

#include <QWidget>

class QLabel;

class BodyPicture : public QWidget {
    Q_OBJECT
public:
    explicit BodyPicture(QWidget* parent = nullptr);

    void SetLabels(const SegmentLabels& labels);

    QLabel *rightLegText, *leftLegText, *rightArmText, *leftArmText, *trunkText;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The silhouette's box, centred, keeping its proportions.
    QRectF Figure() const;
    void PlaceLabels();

    QLabel *Label12, *Label13;  // "R" and "L"
};
