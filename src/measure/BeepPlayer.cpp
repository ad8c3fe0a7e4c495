#include "measure/BeepPlayer.h"

#include "measure/WavTone.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

BeepPlayer::BeepPlayer(QObject* parent) : QObject(parent) {}

void BeepPlayer::Play(measure::Beep beep) {
    ++requested_;
    // Without a device QSoundEffect "plays" for ever and says nothing: ask first.
    if (QMediaDevices::defaultAudioOutput().isNull()) return;
    if (QSoundEffect* effect = Effect(beep)) effect->play();
}

// Each tone is written once and kept loaded for the dialog's life.
QSoundEffect* BeepPlayer::Effect(measure::Beep beep) {
    QSoundEffect*& effect = beep == measure::Beep::Long ? long_ : short_;
    if (effect || !dir_.isValid()) return effect;
    const bool isLong = beep == measure::Beep::Long;
    const QString path = dir_.filePath(isLong ? QStringLiteral("long_beep.wav") : QStringLiteral("short_beep.wav"));
    const std::string wav = isLong ? measure::LongBeepWav() : measure::ShortBeepWav();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(wav.data(), static_cast<qint64>(wav.size())) < 0) return nullptr;
    file.close();
    effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(path));
    return effect;
}
