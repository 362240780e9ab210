#include "platform/ui/Sound.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

bool IsWaveFile(const QString& path) {
    const QFileInfo file(path);
    return path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive) && file.isFile();
}

CSound::CSound(const QString& path)
    : path_(path)
    , effect_(std::make_unique<QSoundEffect>()) {
    effect_->setSource(QUrl::fromLocalFile(path));
}

CSound::~CSound() = default;

void CSound::PlaySoundOnce() {
    play(1);
}

void CSound::PlaySoundLoop() {
    play(QSoundEffect::Infinite);
}

void CSound::StopSound() {
    effect_->stop();
}

bool CSound::IsPlaying() const {
    return effect_->isPlaying();
}

void CSound::play(int loops) {
    effect_->stop();
    effect_->setLoopCount(loops);
    effect_->play();
}
