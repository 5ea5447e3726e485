// TempDir: a folder of its own for one test, removed with everything in it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// Makes a uniquely named folder under the system's temporary directory and deletes it in the
// destructor; names passed to the methods are relative to it. It can't be copied, since two owners
// would remove the same folder.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varnex-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, hence the writable buffer; Root stays empty when it
    // fails.
    if (::mkdtemp(pattern.data()) != nullptr) Root = pattern;
    EXPECT_FALSE(Root.empty()) << "mkdtemp failed";
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  ~TTempDir() {
    std::error_code ignored;
    // With an error_code a failed removal doesn't throw, which would end the process from a
    // destructor.
    std::filesystem::remove_all(Root, ignored);
  }

  std::string Path(std::string_view name) const { return Root + "/" + std::string(name); }

  void Write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good()) << "cannot write " << Path(name);
  }

  // A missing file reads as an empty string, just as an empty file does; Exists tells them apart.
  std::string Read(std::string_view name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  bool Exists(std::string_view name) const { return std::filesystem::exists(Path(name)); }

  // The names in the folder, sorted.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Root)) names.push_back(entry.path().filename());
    // directory_iterator promises no order, so sorting lets tests compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string Root;
};
