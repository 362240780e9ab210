/*
 * Records the calls made to a sound output and its voices. The output and the voices it loads
 * append to one shared vector, so the lines keep the order of calls across voices, and a test that
 * holds the same pointer can read them. Shared ownership keeps the vector alive while a voice
 * still refers to it.
 */
#pragma once

// A sound output that plays nothing and writes down what it is asked, one line each:
// "load F", "once F", "loop F", "stop F".

#include "platform/ui/Sound.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class RecordedSound : public TSoundOutput {
public:
    using Lines = std::vector<std::string>;
    explicit RecordedSound(std::shared_ptr<Lines> lines, bool device = true)
        : lines_(std::move(lines))
        , device_(device) { }

    bool HasDevice() const override { return device_; }
    std::unique_ptr<TSoundVoice> Load(const QString& path) override {
        lines_->push_back("load " + path.toStdString());
        return std::make_unique<Voice>(lines_, path.toStdString());
    }

private:
    class Voice : public TSoundVoice {
    public:
        Voice(std::shared_ptr<Lines> lines, std::string path)
            : lines_(std::move(lines))
            , path_(std::move(path)) { }
        void Play(int loops) override {
            // Any count other than Forever is written as "once", so Play(3) and Play(1) leave the
            // same line.
            lines_->push_back((loops == Forever ? "loop " : "once ") + path_);
            playing_ = true;
        }
        void Stop() override {
            lines_->push_back("stop " + path_);
            playing_ = false;
        }
        // Nothing plays to its end here: after Play this stays true until Stop.
        bool IsPlaying() const override { return playing_; }

    private:
        std::shared_ptr<Lines> lines_;
        std::string path_;
        bool playing_ = false;
    };

    std::shared_ptr<Lines> lines_;
    bool device_;
};

} // namespace testsupport
