#include "platform/ui/Sound.h"

#include <QFileInfo>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

#include <atomic>

namespace {
std::atomic<bool> soundOutput { true };
} // namespace

CSoundManager::CSoundManager(const TLogLine& log) {
    soundOutput.store(!QMediaDevices::audioOutputs().isEmpty());
    if (!soundOutput.load() && log) {
        log("No sound output device: sounds are silent");
    }
}

bool CSoundManager::HasOutput() {
    return soundOutput.load();
}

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
    if (!CSoundManager::HasOutput()) {
        return;
    }
    effect_->stop();
    effect_->setLoopCount(loops);
    effect_->play();
}
