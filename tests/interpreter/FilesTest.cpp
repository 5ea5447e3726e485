// Tests of the file list and its records: open modes, names, line reading and writing.
#include "Helpstruct.h"
#include "PseudoTerminal.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace {

// Drives a file list against real files in a temporary folder and, in the last test, against a
// pseudo terminal. Tests open a path through List in mode 1 or 2, read or write through the
// resulting record, and then compare the bytes on disk, the record count or the raw descriptor.
// The destructor body closes what is still open before the members go, and List is destroyed
// before Dir because members are destroyed in reverse order.
class Files : public testing::Test {
 protected:
  TTempDir Dir;
  TFileList List;

  ~Files() override { CloseAllFiles(List); }

  TFile& Only() {
    EXPECT_EQ(List.Count(), 1u);
    return List[0];
  }
  // Every line of a file read with the given max, up to the first empty result.
  std::vector<std::string> Lines(TFile& file, size_t max) {
    std::vector<std::string> lines;
    // An empty result ends the loop, and ReadLine gives one for an empty line as well as at the
    // end of the file, so this helper suits only texts without empty lines.
    for (std::string line; !(line = file.ReadLine(max)).empty();) lines.push_back(line);
    return lines;
  }
};

TEST_F(Files, ModeOneOfAMissingFileFailsAndLeavesNoRecord) {
  EXPECT_FALSE(List.Open(Dir.Path("missing.txt"), 1));
  EXPECT_EQ(List.Count(), 0u);
  EXPECT_FALSE(Dir.Exists("missing.txt"));
}

TEST_F(Files, ModeOneReadsFromTheStart) {
  Dir.Write("a.txt", "one\ntwo\n");
  ASSERT_TRUE(List.Open(Dir.Path("a.txt"), 1));
  EXPECT_EQ(Only().Mode, 1);
  EXPECT_EQ(Only().ReadLine(10000), "one");
  EXPECT_FALSE(Only().Write("x", 1));
  EXPECT_EQ(Dir.Read("a.txt"), "one\ntwo\n");
}

TEST_F(Files, ModeTwoCreatesAnEmptyFile) {
  ASSERT_TRUE(List.Open(Dir.Path("new.txt"), 2));
  EXPECT_TRUE(Dir.Exists("new.txt"));
  EXPECT_EQ(Dir.Read("new.txt"), "");
  EXPECT_EQ(Only().Mode, 2);
}

TEST_F(Files, WhatCanNeitherBeOpenedNorCreatedLeavesNoRecord) {
  // The second name is the temporary folder itself. A plain POSIX open for reading can succeed on
  // a folder, so mode 1 has to refuse it explicitly.
  const std::string names[] = {Dir.Path("no-such-folder/new.txt"), Dir.Path("")};
  for (const std::string& name : names) {
    for (int32_t mode : {1, 2}) EXPECT_FALSE(List.Open(name, mode)) << name << " mode " << mode;
  }
  EXPECT_EQ(List.Count(), 0u);
  EXPECT_FALSE(Dir.Exists("no-such-folder"));
}

TEST_F(Files, ModeTwoAppendsAndReadsNothingAtTheEnd) {
  Dir.Write("log.txt", "old\n");
  ASSERT_TRUE(List.Open(Dir.Path("log.txt"), 2));
  // Mode 2 places the position at the end, so the existing "old" is not returned. The writes then
  // extend the file, and a write of zero bytes counts as a success.
  EXPECT_EQ(Only().ReadLine(10000), "");
  EXPECT_TRUE(Only().Write("new\n", 4));
  EXPECT_TRUE(Only().Write("", 0));
  EXPECT_EQ(Dir.Read("log.txt"), "old\nnew\n");
}

TEST_F(Files, OtherModesOpenNothing) {
  Dir.Write("a.txt", "x");
  // The file exists, so the refusal can only come from the mode, here one below and one above the
  // valid pair.
  for (int32_t mode : {0, 3})
    EXPECT_FALSE(List.Open(Dir.Path("a.txt"), mode)) << mode;
  EXPECT_EQ(List.Count(), 0u);
}

TEST_F(Files, NamesAreKeysInUpperCase) {
  Dir.Write("a.txt", "x");
  // The key is the name as given, so a relative name is needed to get exactly "A.TXT". The working
  // folder belongs to the whole process; the destructor restores it even when an ASSERT leaves the
  // test early.
  struct TWorkIn {
    std::filesystem::path Home = std::filesystem::current_path();
    explicit TWorkIn(const std::string& folder) { std::filesystem::current_path(folder); }
    ~TWorkIn() { std::filesystem::current_path(Home); }
  } workIn(Dir.Path(""));
  ASSERT_TRUE(List.Open("a.txt", 1));
  EXPECT_EQ(Only().Name, "A.TXT");
  EXPECT_FALSE(List.Open("A.TXT", 2));
  EXPECT_FALSE(List.Open("a.txt", 1));
  EXPECT_EQ(List.Count(), 1u);
  EXPECT_EQ(List.Find("A.txt"), 0);
  EXPECT_EQ(List.Find("b.txt"), -1);
  // Another name of the same file is another entry.
  ASSERT_TRUE(List.Open(Dir.Path("a.txt"), 1));
  EXPECT_EQ(List.Find(Dir.Path("A.TXT")), 1);
}

TEST_F(Files, ReadLineKeepsCarriageReturnAndDropsLineFeedAndZero) {
  // The explicit length is needed because of the zero in the middle. The text has 11 characters,
  // and the 12th byte is the literal's closing zero, so the file ends in "e" and a zero. A zero
  // ends a line just as a line feed does, which splits "c" from "d".
  Dir.Write("a.txt", std::string("a b\r\nc\0d\n\ne", 12));
  ASSERT_TRUE(List.Open(Dir.Path("a.txt"), 1));
  TFile& file = Only();
  EXPECT_EQ(file.ReadLine(10000), "a b\r");
  EXPECT_EQ(file.ReadLine(10000), "c");
  EXPECT_EQ(file.ReadLine(10000), "d");
  EXPECT_EQ(file.ReadLine(10000), "");  // an empty line
  EXPECT_EQ(file.ReadLine(10000), "e");
  EXPECT_EQ(file.ReadLine(10000), "");
  EXPECT_EQ(file.ReadLine(10000), "");
}

TEST_F(Files, LongLineComesInPiecesOfMax) {
  std::string line(25000, 'x');
  // The repeating alphabet makes a shifted or repeated piece visible: 10000 % 26 is 16, so the
  // second piece starts with 'q', not 'a'. The 25000 characters come as 10000, 10000 and 5000.
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<char>('a' + i % 26);
  Dir.Write("long.txt", line + "\nnext");
  ASSERT_TRUE(List.Open(Dir.Path("long.txt"), 1));
  EXPECT_EQ(Lines(Only(), 10000),
            (std::vector<std::string>{line.substr(0, 10000), line.substr(10000, 10000), line.substr(20000), "next"}));
}

// The position after a read is exactly after the consumed bytes: a write or a second reader sees it.
TEST_F(Files, PositionStopsJustAfterTheLineFeed) {
  Dir.Write("a.txt", "ab\ncd\nef");
  ASSERT_TRUE(List.Open(Dir.Path("a.txt"), 1));
  TFile& file = Only();
  EXPECT_EQ(file.ReadLine(10000), "ab");
  // Seeking by 0 from the current position only reports it. "ab" and its line feed are 3 bytes, so
  // a reader that fetched more than the line must have moved the position back.
  EXPECT_EQ(::lseek(file.Handle, 0, SEEK_CUR), 3);
  // A read stopped by max leaves the rest of the line: "c" moves the position from 3 to 4, max 0
  // consumes nothing, and the next read goes on with "d".
  EXPECT_EQ(file.ReadLine(1), "c");
  EXPECT_EQ(::lseek(file.Handle, 0, SEEK_CUR), 4);
  EXPECT_EQ(file.ReadLine(0), "");
  EXPECT_EQ(::lseek(file.Handle, 0, SEEK_CUR), 4);
  EXPECT_EQ(file.ReadLine(10000), "d");
  EXPECT_EQ(file.ReadLine(10000), "ef");
  EXPECT_EQ(::lseek(file.Handle, 0, SEEK_CUR), 8);
}

TEST_F(Files, ReadsLinesOfEverySizeAcrossChunks) {
  std::string text;
  std::vector<std::string> expected;
  // The lengths lie around 4096 and its double, and 9999 is one below the max used for reading.
  // Each line has its own letter, such as 'C' for 4095, so a mixed-up line shows. The first line
  // is empty, which is why the results are compared one by one instead of through Lines.
  for (size_t length : {0u, 1u, 4095u, 4096u, 4097u, 8191u, 9999u, 3u}) {
    expected.emplace_back(length, static_cast<char>('A' + expected.size()));
    text += expected.back() + "\n";
  }
  Dir.Write("a.txt", text);
  ASSERT_TRUE(List.Open(Dir.Path("a.txt"), 1));
  for (const std::string& line : expected) EXPECT_EQ(Only().ReadLine(10000), line);
  EXPECT_EQ(Only().ReadLine(10000), "");
}

TEST_F(Files, CloseFreesTheNameAndTheHandle) {
  Dir.Write("a.txt", "x");
  ASSERT_TRUE(List.Open(Dir.Path("a.txt"), 1));
  // The number is copied first because closing removes the record. On a closed descriptor fcntl
  // returns -1.
  int handle = Only().Handle;
  EXPECT_TRUE(List.Close(Dir.Path("A.TXT")));
  EXPECT_EQ(List.Count(), 0u);
  EXPECT_EQ(::fcntl(handle, F_GETFD), -1);
  EXPECT_FALSE(List.Close(Dir.Path("a.txt")));
  EXPECT_TRUE(List.Open(Dir.Path("a.txt"), 1));
}

TEST_F(Files, CloseAllFilesClosesEveryHandle) {
  std::vector<int> handles;
  for (const char* name : {"a", "b", "c"}) {
    ASSERT_TRUE(List.Open(Dir.Path(name), 2));
    handles.push_back(List[List.Count() - 1].Handle);
  }
  CloseAllFiles(List);
  EXPECT_EQ(List.Count(), 0u);
  for (int handle : handles) EXPECT_EQ(::fcntl(handle, F_GETFD), -1);
}

TEST_F(Files, PortReadReturnsAtTheLineFeedOrAfterASilence) {
  TPseudoTerminal pty;
  ASSERT_TRUE(List.Open(pty.SlavePath, 2));
  TFile& port = Only();  // raw from its open: nothing else is set

  // One burst is split by three different ends: the line feed after "first\r", the max of 3 after
  // "sec", and silence after "rest".
  pty.WriteMaster("first\r\nsecond\nrest");
  EXPECT_EQ(port.ReadLine(10000), "first\r");
  EXPECT_EQ(port.ReadLine(3), "sec");
  EXPECT_EQ(port.ReadLine(10000), "ond");
  EXPECT_EQ(port.ReadLine(10000), "rest");  // no line feed: the line ends once the port is quiet
  pty.WriteMaster("par");
  // The thread uses pty by reference, so it must be joined before pty goes out of scope.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.WriteMaster("tial\n");
  });
  EXPECT_EQ(port.ReadLine(10000), "partial");  // a short pause does not end the line
  later.join();
  EXPECT_EQ(port.ReadLine(10000), "");      // nothing at all: empty, and it does not wait for ever
  EXPECT_TRUE(port.Write("out\n", 4));
  // The port must be raw on output too: with line feed translation the first 4 bytes would be
  // "out\r".
  EXPECT_EQ(pty.ReadMaster(4), "out\n");
}

}  // namespace
