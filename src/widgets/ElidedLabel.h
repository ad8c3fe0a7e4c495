#pragma once
// A label for a text of any length in a column of fixed width (an e-mail
// address beside the list): it never asks for more width than the column
// gives, shows as much of the text as fits with "…" at the end, and keeps the
// whole text at hand as its tooltip.
#include <QLabel>
#include <QString>

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void SetFullText(const QString& text);
    const QString& FullText() const { return full_; }

    // As wide as the whole text would like, but content with the width of
    // the ellipsis.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Elide();

    QString full_;
};
