/*
 * Plays wave files through QSoundEffect and treats silence as a normal result. A CSound asks
 * CSoundManager::Load for its voice once, while it is constructed; Load passes the request to the
 * output of the manager in current. A manager must therefore live before the sounds are made, as a
 * sound made without one stays silent for good.
 */
#include "platform/ui/Sound.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {

// Sounds are made and played on the GUI thread only.
CSoundManager* current = nullptr;

class TDesktopVoice : public TSoundVoice {
public:
    // The handler is connected before the source is set, so an error reported while setSource runs
    // is still logged. It captures path and log by value because loading can end after the
    // constructor has returned.
    TDesktopVoice(const QString& path, const CSoundManager::TLogLine& log) {
        if (log) {
            QObject::connect(&effect_, &QSoundEffect::statusChanged, &effect_, [this, path, log] {
                if (effect_.status() == QSoundEffect::Error) {
                    log("Sound file cannot be played: " + path.toStdString());
                }
            });
        }
        effect_.setSource(QUrl::fromLocalFile(path));
    }
    void Play(int loops) override {
        // Stopping first makes a voice that is still playing start again from the beginning.
        effect_.stop();
        effect_.setLoopCount(loops == Forever ? QSoundEffect::Infinite : loops);
        effect_.play();
    }
    void Stop() override { effect_.stop(); }
    bool IsPlaying() const override { return effect_.isPlaying(); }

private:
    QSoundEffect effect_;
};

class TDesktopOutput : public TSoundOutput {
public:
    explicit TDesktopOutput(const CSoundManager::TLogLine& log)
        : log_(log)
        , device_(!QMediaDevices::audioOutputs().isEmpty()) { }
    // The devices were listed once, at construction; one plugged in later does not change this
    // answer.
    bool HasDevice() const override { return device_; }
    std::unique_ptr<TSoundVoice> Load(const QString& path) override {
        return std::make_unique<TDesktopVoice>(path, log_);
    }

private:
    CSoundManager::TLogLine log_;
    bool device_;
};

} // namespace

CSoundManager::CSoundManager(const TLogLine& log)
    : CSoundManager(std::make_unique<TDesktopOutput>(log), log) { }

CSoundManager::CSoundManager(std::unique_ptr<TSoundOutput> output, const TLogLine& log)
    : output_(std::move(output))
    , previous_(current) {
    current = this;
    if (!output_->HasDevice() && log) {
        log("No sound output device: sounds are silent");
    }
}

CSoundManager::~CSoundManager() {
    // Managers nest: each puts back the one it replaced, so they must be destroyed in the reverse
    // order of their making.
    current = previous_;
}

bool CSoundManager::HasOutput() {
    return current && current->output_->HasDevice();
}

std::unique_ptr<TSoundVoice> CSoundManager::Load(const QString& path) {
    return HasOutput() ? current->output_->Load(path) : nullptr;
}

bool IsWaveFile(const QString& path) {
    const QFileInfo file(path);
    return path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive) && file.isFile();
}

CSound::CSound(const QString& path)
    : path_(path)
    , voice_(CSoundManager::Load(path)) { }

CSound::~CSound() = default;

void CSound::PlaySoundOnce() {
    if (voice_) {
        voice_->Play(1);
    }
}

void CSound::PlaySoundLoop() {
    if (voice_) {
        voice_->Play(TSoundVoice::Forever);
    }
}

void CSound::StopSound() {
    if (voice_) {
        voice_->Stop();
    }
}

bool CSound::IsPlaying() const {
    return voice_ && voice_->IsPlaying();
}
