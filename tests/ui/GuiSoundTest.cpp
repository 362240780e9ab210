#include "platform/ui/Sound.h"

#include "tests/support/RecordedSound.h"
#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using testsupport::RecordedSound;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace {

// A 16-bit mono PCM wave of ten silent seconds: a play that waited for its end would hold
// the caller that long.
std::string SilentWave() {
    auto le32 = [](uint32_t v) {
        return std::string { char(v), char(v >> 8), char(v >> 16), char(v >> 24) };
    };
    auto le16 = [](uint16_t v) { return std::string { char(v), char(v >> 8) }; };
    const std::string samples(10 * 16000, '\0');
    return "RIFF" + le32(36 + samples.size()) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
        + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(samples.size()) + samples;
}

TEST(GuiSound, OnlyAnExistingWaveFileIsPlayable) {
    TempDir tmp;
    ASSERT_TRUE(WriteFileBytes(tmp.file("a.wav"), SilentWave()));
    ASSERT_TRUE(WriteFileBytes(tmp.file("B.WaV"), SilentWave()));
    ASSERT_TRUE(WriteFileBytes(tmp.file("c.mp3"), SilentWave()));
    ASSERT_TRUE(WriteFileBytes(tmp.file("wav"), SilentWave()));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tmp.file("folder.wav"))));
    const std::pair<std::string, bool> cases[] = {
        { "a.wav", true },
        { "B.WaV", true },
        { "c.mp3", false },
        { "wav", false },
        { "folder.wav", false },
        { "missing.wav", false },
    };
    for (const auto& [name, playable] : cases) {
        EXPECT_EQ(IsWaveFile(QString::fromStdString(tmp.file(name))), playable) << name;
    }
}

TEST(GuiSound, PlayingNeverBlocksTheCaller) {
    TempDir tmp;
    ASSERT_TRUE(WriteFileBytes(tmp.file("a.wav"), SilentWave()));
    // Whether or not this machine has a sound device, and for a file that is not there.
    const CSoundManager manager;
    for (const std::string name : { "a.wav", "missing.wav" }) {
        testsupport::GuiThreadWatch watch;
        {
            CSound sound(QString::fromStdString(tmp.file(name)));
            sound.PlaySoundOnce();
            sound.PlaySoundLoop();
            sound.StopSound();
            EXPECT_FALSE(sound.IsPlaying()) << name;
        }
        watch.Stop();
        // Setting up the sound output the first time takes its while.
        EXPECT_LT(watch.LongestMs(), 2000) << name;
    }
}

// Every sound goes through the manager that lives: none before it, none through one
// without a device, and the outer one again once an inner one has gone.
TEST(GuiSound, SoundsPlayThroughTheLivingManager) {
    const auto played = std::make_shared<RecordedSound::Lines>();
    std::vector<std::string> log;
    const auto logLine = [&log](const std::string& line) { log.push_back(line); };
    {
        CSound early(QStringLiteral("/snd/early.wav"));
        early.PlaySoundOnce();
        EXPECT_FALSE(early.IsPlaying());
    }
    {
        const CSoundManager manager(std::make_unique<RecordedSound>(played), logLine);
        EXPECT_TRUE(CSoundManager::HasOutput());
        CSound sound(QStringLiteral("/snd/a.wav"));
        sound.PlaySoundOnce();
        EXPECT_TRUE(sound.IsPlaying());
        sound.PlaySoundLoop();
        sound.StopSound();
        EXPECT_FALSE(sound.IsPlaying());
        {
            const CSoundManager mute(std::make_unique<RecordedSound>(played, false), logLine);
            EXPECT_FALSE(CSoundManager::HasOutput());
            CSound silent(QStringLiteral("/snd/b.wav"));
            silent.PlaySoundLoop();
            EXPECT_FALSE(silent.IsPlaying());
        }
        EXPECT_TRUE(CSoundManager::HasOutput());
        CSound again(QStringLiteral("/snd/c.wav"));
        again.PlaySoundOnce();
    }
    EXPECT_FALSE(CSoundManager::HasOutput());
    EXPECT_EQ(*played,
        (RecordedSound::Lines { "load /snd/a.wav", "once /snd/a.wav", "loop /snd/a.wav",
            "stop /snd/a.wav", "load /snd/c.wav", "once /snd/c.wav" }));
    EXPECT_EQ(log, (std::vector<std::string> { "No sound output device: sounds are silent" }));
}

} // namespace
