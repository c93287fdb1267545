#include "runtime/body/tree.h"

#include <new>

namespace vardello::bodyfilter {

const GumboNode* Tree::parse(std::string_view markup) {
  GumboOptions options = kGumboDefaultOptions;
  options.allocator = allocate;
  options.deallocator = [](void*, void*) {};
  options.userdata = this;
  options.max_errors = 0;  // each recorded error would copy the list of open elements

  // Gumbo has no way to fail, and an exception must not cross C code. The jump passes over Gumbo's own
  // frames only, and all that they hold is in the arena.
  if (setjmp(outOfMemory_) != 0) return nullptr;
  return gumbo_parse_with_options(&options, markup.data(), markup.size())->root;
}

void* Tree::allocate(void* tree, std::size_t size) {
  auto* self = static_cast<Tree*>(tree);
  void* memory = self->tryAllocate(size);
  if (memory == nullptr) std::longjmp(self->outOfMemory_, 1);
  return memory;
}

void* Tree::tryAllocate(std::size_t size) noexcept {
  if (size > memoryLeft_) return nullptr;
  memoryLeft_ -= size;
  try {
    return arena_.allocate(size, alignof(GumboNode));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace vardello::bodyfilter
