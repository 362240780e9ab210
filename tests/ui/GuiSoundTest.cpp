#include "platform/ui/Sound.h"

#include "tests/support/GuiThreadWatch.h"
#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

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

} // namespace
