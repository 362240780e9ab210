#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

// A file the sound layer plays: one that exists and whose name ends in ".wav" in any case.
bool IsWaveFile(const QString& path);

// One sound loaded by an output, played from its start without blocking.
class TSoundVoice {
public:
    static constexpr int Forever = -1;
    virtual ~TSoundVoice() = default;
    // loops: how many times, or Forever until stopped.
    virtual void Play(int loops) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() const = 0;
};

// Where the sound manager's sounds go: the desktop's default output, or a test's.
class TSoundOutput {
public:
    virtual ~TSoundOutput() = default;
    // False when there is no device to play on.
    virtual bool HasDevice() const = 0;
    virtual std::unique_ptr<TSoundVoice> Load(const QString& path) = 0;
};

// The program's sound output, set up once at start-up; every sound plays through the
// manager that lives. On a machine without an output device every sound stays silent, and
// the log hears it once, here; a file that cannot be played is logged when it is loaded.
class CSoundManager {
public:
    using TLogLine = std::function<void(const std::string& line)>;
    explicit CSoundManager(const TLogLine& log = {});
    CSoundManager(std::unique_ptr<TSoundOutput> output, const TLogLine& log = {});
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // False while no manager lives, or when the living one found no output device.
    static bool HasOutput();
    // Nothing while no manager lives or there is no device.
    static std::unique_ptr<TSoundVoice> Load(const QString& path);

private:
    std::unique_ptr<TSoundOutput> output_;
    CSoundManager* previous_;
};

// One sound loaded from a ".wav" file and played without blocking, once or in a loop,
// through the sound manager. A file that does not load, or a desktop without sound, plays
// nothing.
class CSound {
public:
    explicit CSound(const QString& path);
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    const QString& FileName() const { return path_; }
    // From the start; a play asked before the file has loaded starts once it has.
    void PlaySoundOnce();
    void PlaySoundLoop();
    void StopSound();
    bool IsPlaying() const;

private:
    QString path_;
    std::unique_ptr<TSoundVoice> voice_;
};
