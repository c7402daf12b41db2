/*
 * Checks how the audio option of the headless program is parsed, by running a table of command
 * lines through iOSParseOptions and comparing the output kind and the file path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ios/iOSApplication.h"

TEST(iOSParseOptions, AudioGoesToTheDeviceAFileOrNowhere) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    native::AudioOutput kind;
    const char* path;
  };
  // The default is the device, and a later option replaces an earlier one completely: wav followed
  // by none also clears the path. The value must be joined by an equals sign, and wav needs a
  // path.
  const Case cases[] = {
      {{}, true, native::AUDIO_OUTPUT_DEVICE, nullptr},
      {{"--audio=sdl"}, true, native::AUDIO_OUTPUT_DEVICE, nullptr},
      {{"--audio=none"}, true, native::AUDIO_OUTPUT_NONE, nullptr},
      {{"--audio=wav:/tmp/out.wav"}, true, native::AUDIO_OUTPUT_WAV, "/tmp/out.wav"},
      {{"--audio=wav:a.wav", "--audio=none"}, true, native::AUDIO_OUTPUT_NONE, nullptr},
      {{"--audio=wav:"}, false, native::AUDIO_OUTPUT_DEVICE, nullptr},
      {{"--audio="}, false, native::AUDIO_OUTPUT_DEVICE, nullptr},
      {{"--audio=alsa"}, false, native::AUDIO_OUTPUT_DEVICE, nullptr},
      {{"--audio", "none"}, false, native::AUDIO_OUTPUT_DEVICE, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"kw2"};
    words.insert(words.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    iOSApplicationOptions options;
    // The parser's messages for refused rows are swallowed, to keep them out of the test's output.
    testing::internal::CaptureStderr();
    const bool ok = iOSParseOptions(int(words.size()), argv.data(), &options);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok) << (c.args.empty() ? "" : c.args[0]);
    // After a refusal the options are not looked at.
    if (!ok) continue;
    EXPECT_EQ(options.audio, c.kind);
    if (c.path)
      EXPECT_STREQ(options.audioPath, c.path);
    else
      EXPECT_EQ(options.audioPath, nullptr);
  }
}
