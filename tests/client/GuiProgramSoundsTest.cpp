// The program folder's two sounds as the build lays them out, where the settings point, and
// the memo alarm playing its one through the sound manager.
#include "foundation/srcConfFile.h"
#include "tests/client/MemoFixture.h"
#include "tests/support/RecordedSound.h"

#include <QPushButton>
#include <QSoundEffect>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <filesystem>

using namespace memotest;
using testsupport::Hex;
using testsupport::RecordedSound;

namespace {

std::string ProgramFolder() {
    return std::filesystem::path(QUOV_PROGRAM).parent_path().string();
}

uint32_t ReadLe(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    }
    return value;
}

// Short 16-bit mono PCM waves, loud enough to hear, without a click at either end, that
// the desktop's sound classes load.
TEST(GuiProgramSounds, BothAreShortAudibleWavesWhereTheSettingsPoint) {
    const TConfFiles conf(ProgramFolder());
    for (const std::string& path : { conf.GetMsgSoundPath(), conf.GetAlarmSoundPath() }) {
        SCOPED_TRACE(path);
        const std::string bytes = testsupport::ReadFileBytes(path);
        ASSERT_GT(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(ReadLe(bytes, 4, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        // Format block of 16 bytes: PCM, one channel; then 2 bytes a frame, 16 bits.
        EXPECT_EQ(Hex(bytes.substr(16, 8)), "10 00 00 00 01 00 01 00");
        const uint32_t rate = ReadLe(bytes, 24, 4);
        EXPECT_EQ(ReadLe(bytes, 28, 4), rate * 2);
        EXPECT_EQ(Hex(bytes.substr(32, 4)), "02 00 10 00");
        EXPECT_EQ(bytes.substr(36, 4), "data");
        const uint32_t size = ReadLe(bytes, 40, 4);
        ASSERT_EQ(size, bytes.size() - 44);
        ASSERT_GT(rate, 8000u);
        const double seconds = size / 2.0 / rate;
        EXPECT_GT(seconds, 0.1);
        EXPECT_LT(seconds, 2.0);
        int peak = 0;
        for (size_t at = 44; at + 1 < bytes.size(); at += 2) {
            peak = std::max(peak, std::abs(static_cast<int16_t>(ReadLe(bytes, at, 2))));
        }
        EXPECT_GT(peak, 32767 / 4);
        EXPECT_LT(peak, 32767);
        EXPECT_LT(std::abs(static_cast<int16_t>(ReadLe(bytes, 44, 2))), 500);
        EXPECT_LT(std::abs(static_cast<int16_t>(ReadLe(bytes, bytes.size() - 2, 2))), 500);

        QSoundEffect effect;
        effect.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        QTRY_VERIFY_WITH_TIMEOUT(effect.status() != QSoundEffect::Loading, 20000);
        EXPECT_EQ(effect.status(), QSoundEffect::Ready);
    }
}

class GuiProgramSoundAlarm : public MemoSession { };

TEST_F(GuiProgramSoundAlarm, TheAlarmLoopsItsFileThroughTheSoundManagerUntilStopped) {
    const auto played = std::make_shared<RecordedSound::Lines>();
    const CSoundManager sounds(std::make_unique<RecordedSound>(played));
    const std::string file = TConfFiles(ProgramFolder()).GetAlarmSoundPath();
    ASSERT_TRUE(IsWaveFile(QString::fromStdString(file)));
    ClientConfig->ArmSndFile = file;
    proc_->SoundFactory = nullptr;
    ASSERT_TRUE(SignIn());
    TMemoHead* memo = MemoNamed("Call bob");
    ASSERT_NE(memo, nullptr);
    proc_->OpenMemo(memo);
    ASSERT_TRUE(Settle());
    memo->Window->StartAlarm();
    EXPECT_EQ(*played, (RecordedSound::Lines { "load " + file, "loop " + file }));
    memo->Window->btnStopAlarm->click();
    EXPECT_EQ(played->back(), "stop " + file);

    // Switched off in the settings, the alarm rings without a sound.
    ClientConfig->ArmSnd = false;
    played->clear();
    memo->Window->StartAlarm();
    EXPECT_TRUE(memo->Alarming);
    EXPECT_TRUE(played->empty());
}

} // namespace
