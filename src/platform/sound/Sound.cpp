/*
 * Plays a sound file through an effect object that arranges its own deletion, so the caller has
 * nothing to keep or clean up.
 */
#include "platform/sound/Sound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimer>
#include <QUrl>

namespace sound {

void playFile(const QString &path)
{
    if (!QCoreApplication::instance() || QMediaDevices::audioOutputs().isEmpty())
        return;
    // The effect lives until it has played, failed, or a generous while at most.
    auto *effect = new QSoundEffect(QCoreApplication::instance());
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect] {
        if (effect->status() == QSoundEffect::Error)
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    // The effect is the timer's receiver, so nothing fires if it is gone sooner.
    QTimer::singleShot(std::chrono::minutes(2), effect, &QObject::deleteLater);
    // Set after the handlers are connected, so that no status change is missed.
    effect->setSource(QUrl::fromLocalFile(path));
    effect->play();
}

} // namespace sound
