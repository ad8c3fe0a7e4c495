#pragma once
// Plays the measurement dialog's prompt tones without blocking the GUI thread.
// The tones are generated (WavTone.h); without an audio output nothing plays
// and nothing complains.
#include "measure/TestView.h"

#include <QObject>
#include <QTemporaryDir>

class QSoundEffect;

class BeepPlayer : public QObject {
public:
    explicit BeepPlayer(QObject* parent = nullptr);
    void Play(measure::Beep beep);
    // How many tones were asked for (also those not heard for want of an output).
    int Requested() const { return requested_; }

private:
    QSoundEffect* Effect(measure::Beep beep);

    QTemporaryDir dir_;
    QSoundEffect* long_ = nullptr;
    QSoundEffect* short_ = nullptr;
    int requested_ = 0;
};
