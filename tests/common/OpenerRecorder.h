// OpenerRecorder: an opener program that records the arguments it was started with.
#pragma once

#include "Opener.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

class TOpenerRecorder {
 public:
  TOpenerRecorder() {
    // Writes the number of its arguments, then each in brackets, and renames the file when complete.
    Dir.Write("recorder",
              "#!/bin/sh\n"
              "out=\"$(dirname \"$0\")/argv\"\n"
              "printf '%s\\n' \"$#\" > \"$out.part\"\n"
              "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.part\"; done\n"
              "mv \"$out.part\" \"$out\"\n");
    EXPECT_EQ(::chmod(Dir.Path("recorder").c_str(), 0755), 0);
    platform::SetOpenerCommand(Dir.Path("recorder"));
  }
  TOpenerRecorder(const TOpenerRecorder&) = delete;
  TOpenerRecorder& operator=(const TOpenerRecorder&) = delete;
  ~TOpenerRecorder() { platform::SetOpenerCommand(""); }

  // What the last start recorded, once the recorder has finished (waiting at most 10 s); then forgotten.
  std::string Recorded() {
    for (int i = 0; i < 1000 && !Dir.Exists("argv"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text = Dir.Read("argv");
    std::remove(Dir.Path("argv").c_str());
    return text;
  }

  TTempDir Dir;
};
