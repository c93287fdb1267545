#pragma once

#include "tests/support/test_site.h"

namespace vardello::testing {

using Files = std::map<std::string, std::string>;  // contents by name

// All files of the upload folder, those still arriving included.
inline Files uploadedFiles(const TestSite& site) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(site.uploads())) {
    if (entry.is_regular_file()) files[entry.path().filename()] = readFile(entry.path());
  }
  return files;
}

}  // namespace vardello::testing
