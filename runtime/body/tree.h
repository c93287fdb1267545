#pragma once

#include <gumbo.h>

#include <csetjmp>
#include <cstddef>
#include <memory_resource>
#include <string_view>

#include "runtime/page.h"

namespace vardello::bodyfilter {

// Parses HTML with Gumbo and owns the nodes. They live in one arena, which is quick, lets a parse be given
// up halfway, and spares us Gumbo's recursive destructor. What the arena takes is charged to the visitor of
// the page being built on this thread, as `WorkingMemory` charges it, since a tree is many times the size of
// its markup.
class Tree {
 public:
  explicit Tree(std::size_t memoryLimit) : memoryLeft_(memoryLimit) {}

  // The <html> element of `markup`, parsed in quirks mode as our pages are; null if memory ran out, or the
  // visitor's share of it.
  // `markup` must come from the reducer.
  const GumboNode* parse(std::string_view markup);

  // Whether the parse ended because the visitor's share had no room left, which another visitor's may have.
  bool roomWasRefused() const { return charged_.refused; }

 private:
  static void* allocate(void* tree, std::size_t size);
  void* tryAllocate(std::size_t size) noexcept;

  // Takes the arena's blocks from the heap, as charged.
  class ChargedMemory final : public std::pmr::memory_resource {
   private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* block, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
      return this == &other;
    }

    WorkingMemory charged_;

   public:
    bool refused = false;
  };

  ChargedMemory charged_;  // before the arena, which gives its blocks back to it
  std::pmr::monotonic_buffer_resource arena_{&charged_};
  std::size_t memoryLeft_;
  std::jmp_buf outOfMemory_{};
};

}  // namespace vardello::bodyfilter
