#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QSoundEffect;

// A file the sound layer plays: one that exists and whose name ends in ".wav" in any case.
bool IsWaveFile(const QString& path);

// The program's sound output, set up once at start-up. On a machine without an output
// device every sound stays silent, and the log hears it once, here.
class CSoundManager {
public:
    using TLogLine = std::function<void(const std::string& line)>;
    explicit CSoundManager(const TLogLine& log = {});
    // False only after a manager found no output device.
    static bool HasOutput();
};

// One sound loaded from a ".wav" file and played without blocking, once or in a loop, on
// the desktop's default output. A file that does not load, or a desktop without sound,
// plays nothing.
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
    void play(int loops);

    QString path_;
    std::unique_ptr<QSoundEffect> effect_;
};
