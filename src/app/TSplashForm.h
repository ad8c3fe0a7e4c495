#pragma once
// The splash screen shown while the main window is being built. It closes by
// itself on the fifth tick of its timer after the main window started it, or at
// the first click on its picture.
#include <QWidget>

class QLabel;
class QTimer;

class TSplashForm : public QWidget {
    Q_OBJECT
public:
    explicit TSplashForm(QWidget* owner = nullptr);

    void StartCloseTimer();

    QLabel* SplashImage;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* OperationLabel;
    QLabel* Label1;
    QLabel* VersionLabel;
    QTimer* Timer1;
    int Tag = 0;  // ticks so far

public slots:
    void Timer1Timer();
    void SplashImageClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Release();
};
