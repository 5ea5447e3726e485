// The sample programs: CR LF text that compiles line by line as the launcher loads it.
#include "Program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path> Examples() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(VARNEX_EXAMPLES_DIR))
    if (entry.path().extension() == ".vxp") files.push_back(entry.path());
  return files;
}

TEST(RtmExamples, EveryExampleCompilesAndEndsItsLinesWithCrLf) {
  const auto files = Examples();
  ASSERT_GE(files.size(), 2u);
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    TProgram program;
    size_t start = 0;
    size_t lines = 0;
    while (start < text.size()) {
      const size_t lf = text.find('\n', start);
      ASSERT_NE(lf, std::string::npos) << "the last line has no line break";
      ASSERT_GT(lf, start);
      EXPECT_EQ(text[lf - 1], '\r') << "line " << lines + 1;
      const std::string line = text.substr(start, lf + 1 - start);
      EXPECT_TRUE(program.AddLine(line)) << "line " << lines + 1 << ": " << line << " - "
                                         << ErrorText(program.Parser);
      ++lines;
      start = lf + 1;
    }
    EXPECT_EQ(program.Count(), lines);
  }
}

}  // namespace
