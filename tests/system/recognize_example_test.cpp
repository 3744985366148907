// The example host, as a user runs it.

#include <gmock/gmock.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/sample_resources.h"
#include "support/test_paths.h"

namespace DodazOreduz::Testing {
namespace {

using testing::HasSubstr;
using Words = std::vector<std::string>;

constexpr size_t kBytesPerMs = 32;

std::string Bytes(uint32_t value, size_t size) {
    return {reinterpret_cast<const char*>(&value), size};
}

// With a chunk of odd size before the samples, and one after them.
std::string Wav(const std::string& pcm, uint32_t rate = 16000, uint32_t channels = 1) {
    const std::string body = "WAVEfmt " + Bytes(16, 4) + Bytes(1, 2) + Bytes(channels, 2) + Bytes(rate, 4) +
                             Bytes(rate * channels * 2, 4) + Bytes(channels * 2, 2) + Bytes(16, 2) + "LIST" +
                             Bytes(3, 4) + "abc " + "data" + Bytes(pcm.size(), 4) + pcm + "note" + Bytes(0, 4);
    return "RIFF" + Bytes(body.size(), 4) + body;
}

// The clip from just before its speech to just after it.
std::string Spoken(const std::string& file) {
    for (const Clip& clip : SampleClips()) {
        if (clip.file == file) {
            return ClipPcm(file).substr(480 * kBytesPerMs, (clip.speechEndMs - 460) * kBytesPerMs);
        }
    }
    throw std::runtime_error("no clip " + file);
}

class RecognizeExample : public testing::Test {
protected:
    // Runs it in the test's folder, and returns its exit code.
    int Run(const std::string& arguments) {
        const std::string command = "cd '" + mDir.Path() + "' && env -u DODAZ_ASR_LOG " +
                                    ProgramCommand("bin/recognize") + " --resources '" + BuildPath("resources") + "' " +
                                    arguments + " >out 2>err";
        const int status = std::system(command.c_str());
        mOutput = ReadFile(mDir / "out");
        mErrors = ReadFile(mDir / "err");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Each as "file word".
    Words Heard(const std::string& arguments) {
        EXPECT_EQ(Run(arguments), 0);
        EXPECT_EQ(mErrors, "");
        Words words;
        std::istringstream lines(mOutput);
        for (std::string line; std::getline(lines, line);) {
            const Json::Value result = ParseJson(line);
            const Json::Value& word = (result.isMember("result") ? result["result"][0] : result)["word"];
            if (word.isString()) {
                words.push_back(result["file"].asString() + " " + word.asString());
            }
        }
        return words;
    }

    TempDir mDir;
    std::string mOutput;
    std::string mErrors;
};

TEST_F(RecognizeExample, HearsEachWakeWordOfALongInputOnce) {
    // From no pause at all to one that outlasts a run, and speech that outlasts the queue and the time-out.
    std::string pcm;
    size_t count = 0;
    for (const int pauseMs : {0, 0, 70, 150, 330, 490, 610, 2000, 5900, 6500, 13000}) {
        pcm += SilencePcm(pauseMs) + Spoken("wake_" + std::to_string(count++ % 4 + 1) + ".wav");
    }
    for (int i = 0; i < 9; ++i) {
        pcm += Spoken("other_1.wav");
    }
    pcm += Spoken("wake_1.wav");
    ++count;
    WriteFile(mDir / "long.wav", Wav(pcm));
    WriteFile(mDir / "long.pcm", pcm);

    EXPECT_EQ(Heard("--scene 401 long.wav"), Words(count, "long.wav 小棠小棠"));
    EXPECT_EQ(Heard("--scene 401 - <long.pcm"), Words(count, "- 小棠小棠"));
    EXPECT_EQ(Heard("--scene 7 long.wav"), Words(count, "long.wav 小棠小棠"));
}

TEST_F(RecognizeExample, HearsACommandThatTheEndOfARunCutsThrough) {
    std::string files;
    Words expected;
    for (const int startMs : {4600, 5000, 5400, 5800, 6000}) {
        const std::string file = std::to_string(startMs) + ".wav";
        WriteFile(mDir / file, Wav(SilencePcm(startMs) + Spoken("answer_1.wav") + Spoken("hangup_1.wav")));
        files += " " + file;
        expected.insert(expected.end(), {file + " 接听电话", file + " 挂断电话"});
    }
    EXPECT_EQ(Heard("--scene 1" + files), expected);
}

TEST_F(RecognizeExample, APhraseOfTheUsersReplacesTheWakeWord) {
    WriteFile(mDir / "both.wav", Wav(ClipPcm("wake_1.wav") + ClipPcm("custom_2.wav")));
    for (const std::string scene : {"401", "402", "409"}) {
        EXPECT_EQ(Heard("--scene " + scene + " --phrase 你好小明 both.wav"), Words{"both.wav 你好小明"}) << scene;
    }
}

TEST_F(RecognizeExample, AnEmptyInputGivesOneResult) {
    EXPECT_EQ(Heard("--scene 401 - </dev/null"), Words());
    EXPECT_EQ(ParseJson(mOutput)["result_type"], "failure");
    EXPECT_EQ(std::count(mOutput.begin(), mOutput.end(), '\n'), 1);
}

TEST_F(RecognizeExample, AMistakeGivesOneLineAndAFailure) {
    const SampleResources damaged;
    std::filesystem::resize_file(damaged / "fst/wakeup.w2p", 10);
    WriteFile(mDir / "good.wav", Wav(SilencePcm(100)));
    WriteFile(mDir / "slow.wav", Wav(SilencePcm(100), 8000));
    WriteFile(mDir / "stereo.wav", Wav(SilencePcm(100), 16000, 2));
    WriteFile(mDir / "cut.wav", Wav("").substr(0, 30));

    const std::pair<std::string, const char*> cases[] = {
        {"good.wav", "--scene is missing"},
        {"good.wav --scene", "--scene needs a value"},
        {"--scene 1x good.wav", "--scene takes a number"},
        {"--scene 1", "no file"},
        {"--scene 1 --loud good.wav", "unknown option --loud"},
        {"--scene 1 --phrase 你好小明 good.wav", "--phrase needs a wake-word scene"},
        {"--scene 401 --phrase qqqqqq good.wav", "cannot enrol"},
        {"--scene 1 none.wav", "none.wav: No such file"},
        {"--scene 1 slow.wav", "but is 8000 Hz"},
        {"--scene 1 stereo.wav", "2 channels"},
        {"--scene 1 cut.wav", "cut.wav: not a WAV file"},
        {"--scene 8 good.wav", "error 10008"},
        {"--scene 1 --resources nowhere good.wav", "error 10008"},
        {"--scene 401 --resources " + damaged.Path() + " good.wav", "error 10001"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_GT(Run(arguments), 0) << arguments;
        EXPECT_THAT(mErrors, HasSubstr(message));
        EXPECT_EQ(std::count(mErrors.begin(), mErrors.end(), '\n'), 1) << mErrors;
        EXPECT_EQ(mOutput, "");
    }

    EXPECT_EQ(Run("--help"), 0);
    EXPECT_THAT(mOutput, HasSubstr("Usage: recognize"));
}

}  // namespace
}  // namespace DodazOreduz::Testing
