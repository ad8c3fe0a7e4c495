#pragma once
// The main window's status bar: panel 0 says "DB Selection", panel 1 shows the
// current group, person and test and, right-aligned, the time of the last
// member import from the web service.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class TMainStatusBar : public QWidget {
    Q_OBJECT
public:
    struct Content {
        std::optional<std::string> group, person, test;
        std::string lastImportTime = "00:00:00";  // "hh:nn:ss"
    };
    using Provider = std::function<Content()>;

    explicit TMainStatusBar(QWidget* parent = nullptr);
    void SetProvider(Provider provider) { provider_ = std::move(provider); }
    // While the program waits for the web service, panel 1 says on what in
    // place of the selection, with the seconds waited so far; an empty text
    // ends it.
    void SetWaitingText(const QString& text);
    // The waiting text as panel 1 shows it now; empty when nothing waits.
    QString WaitingText() const;

    static constexpr int kPanel0Width = 115;
    static constexpr int kPanel1Width = 400;  // reaches to the right edge
    // 0 and 1 the database pictures of panel 0; 2 group, 3 person, 4 test.
    static QPixmap SelectionImage(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawPanel0(QPainter& painter, const QRect& panel);
    void DrawPanel1(QPainter& painter, const QRect& panel);

    Provider provider_;
    QString waiting_;
    QElapsedTimer waited_;
    QTimer* tick_;  // counts the seconds on screen while something waits
};
