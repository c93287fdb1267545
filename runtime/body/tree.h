#pragma once

#include <gumbo.h>

#include <csetjmp>
#include <cstddef>
#include <memory_resource>
#include <string_view>

namespace vardello::bodyfilter {

// Parses HTML with Gumbo and owns the nodes. They live in one arena, which is quick, lets a parse be given
// up halfway, and spares us Gumbo's recursive destructor.
class Tree {
 public:
  explicit Tree(std::size_t memoryLimit) : memoryLeft_(memoryLimit) {}

  // The <html> element of `markup`, parsed in quirks mode as our pages are; null if memory ran out.
  // `markup` must come from the reducer.
  const GumboNode* parse(std::string_view markup);

 private:
  static void* allocate(void* tree, std::size_t size);
  void* tryAllocate(std::size_t size) noexcept;

  std::pmr::monotonic_buffer_resource arena_;
  std::size_t memoryLeft_;
  std::jmp_buf outOfMemory_{};
};

}  // namespace vardello::bodyfilter
