// Makes the program folder's two sounds from a few sine tones, so that the build ships
// sounds of its own: quov-sounds FOLDER writes FOLDER/Receive_Msg.wav and FOLDER/Alarm.wav.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;
constexpr double Pi = 3.14159265358979323846;

struct Tone {
    double hertz; // 0 is a pause
    double seconds;
    double level; // of full scale
};

// Each tone rises over 5 ms and fades out over its second half, so no tone clicks.
std::vector<int16_t> Render(const std::vector<Tone>& tones) {
    std::vector<int16_t> samples;
    for (const Tone& tone : tones) {
        const int count = static_cast<int>(tone.seconds * Rate);
        const int attack = Rate / 200;
        for (int i = 0; i < count; ++i) {
            double envelope = 1.0;
            if (i < attack) {
                envelope = static_cast<double>(i) / attack;
            } else if (i > count / 2) {
                envelope = static_cast<double>(count - i) / (count - count / 2);
            }
            const double t = static_cast<double>(i) / Rate;
            // A quiet octave above makes it a chime rather than a test tone.
            const double wave
                = std::sin(2 * Pi * tone.hertz * t) + 0.25 * std::sin(4 * Pi * tone.hertz * t);
            const double value = tone.hertz > 0 ? tone.level * envelope * wave / 1.25 : 0.0;
            samples.push_back(static_cast<int16_t>(std::lround(value * 32767)));
        }
    }
    return samples;
}

void Put(std::string& out, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

// A RIFF wave of 16-bit mono PCM.
std::string Wave(const std::vector<int16_t>& samples) {
    const auto dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    Put(out, 36 + dataSize, 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);
    Put(out, 1, 2); // PCM
    Put(out, 1, 2); // mono
    Put(out, Rate, 4);
    Put(out, Rate * 2, 4);
    Put(out, 2, 2);
    Put(out, 16, 2);
    out += "data";
    Put(out, dataSize, 4);
    for (const int16_t sample : samples) {
        Put(out, static_cast<uint16_t>(sample), 2);
    }
    return out;
}

bool Write(const std::filesystem::path& path, const std::vector<Tone>& tones) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = Wave(Render(tones));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quov-sounds FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A rising two-note chime for a message; for the alarm, which loops until it is
    // stopped, three beeps and a pause.
    const bool ok = Write(folder / "Receive_Msg.wav", { { 880, 0.09, 0.5 }, { 1320, 0.16, 0.5 } })
        && Write(folder / "Alarm.wav",
            { { 1000, 0.12, 0.6 }, { 0, 0.06, 0 }, { 1000, 0.12, 0.6 }, { 0, 0.06, 0 },
                { 1000, 0.12, 0.6 }, { 0, 0.45, 0 } });
    if (!ok) {
        std::fprintf(stderr, "quov-sounds: cannot write the sounds into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
