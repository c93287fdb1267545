#include "runtime/body_cache.h"

#include <utility>

#include "runtime/body_filter.h"
#include "runtime/page.h"

namespace vardello {
namespace {

// Room for a few of the largest documents, which a crowd reads at once, and many small ones.
constexpr std::size_t kDocumentBodiesBytes = std::size_t{64} << 20;

}  // namespace

std::shared_ptr<const SharedMarkup> BodyCache::find(const Key& key,
                                                    const std::function<std::string()>& make) {
  std::unique_lock lock(mutex_);
  while (true) {
    if (auto found = foundLocked(key)) return found;
    if (!beingMade_.contains(key)) break;
    madeOne_.wait(lock);
  }
  beingMade_.insert(key);
  lock.unlock();

  // Whoever waits must learn that this one is done, however it ends.
  struct Done {
    BodyCache& cache;
    const Key& key;
    std::unique_lock<std::mutex>& lock;
    ~Done() {
      if (!lock.owns_lock()) lock.lock();
      cache.beingMade_.erase(key);
      cache.madeOne_.notify_all();
    }
  } done{*this, key, lock};

  auto markup = std::make_shared<const SharedMarkup>(make());
  lock.lock();
  ++made_;
  keepLocked(key, markup);
  return markup;
}

std::shared_ptr<const SharedMarkup> BodyCache::foundLocked(const Key& key) {
  if (const auto found = entries_.find(key); found != entries_.end()) {
    found->second.asked = true;
    order_.splice(order_.begin(), order_, found->second.inOrder);
    return found->second.markup;
  }
  if (const auto left = leftButHeld_.find(key); left != leftButHeld_.end()) {
    auto markup = left->second.lock();
    leftButHeld_.erase(left);
    if (markup) keepLocked(key, markup);
    return markup;
  }
  return nullptr;
}

void BodyCache::keepLocked(const Key& key, const std::shared_ptr<const SharedMarkup>& markup) {
  std::erase_if(leftButHeld_, [](const auto& left) { return left.second.expired(); });
  const std::size_t bytes = countedBytes(*markup);
  if (bytes > mostBytes_) {
    leftButHeld_.insert_or_assign(key, markup);
    return;
  }
  order_.push_front(key);
  entries_.emplace(key, Entry{markup, order_.begin()});
  bytes_ += bytes;
  while (bytes_ > mostBytes_) dropLocked(entries_.find(order_.back()));
}

void BodyCache::dropLocked(std::map<Key, Entry>::iterator entry) {
  bytes_ -= countedBytes(*entry->second.markup);
  // What an answer holds stays in memory anyway, and is found again rather than made a second time.
  if (entry->second.markup.use_count() > 1) leftButHeld_.insert_or_assign(entry->first, entry->second.markup);
  order_.erase(entry->second.inOrder);
  entries_.erase(entry);
}

bool BodyCache::shed() {
  const std::lock_guard lock(mutex_);
  const std::size_t before = entries_.size();
  std::erase_if(leftButHeld_, [](const auto& left) { return left.second.expired(); });
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    const auto next = std::next(entry);
    if (entry->second.asked) {
      entry->second.asked = false;
    } else {
      dropLocked(entry);
    }
    entry = next;
  }
  return entries_.size() < before;
}

BodyCache::Counts BodyCache::counts() const {
  const std::lock_guard lock(mutex_);
  return {.entries = entries_.size(), .bytes = bytes_, .made = made_};
}

BodyCache& documentBodies() {
  static BodyCache bodies(kDocumentBodiesBytes);
  return bodies;
}

std::optional<ReadableDocument> readable(Page& page, DocumentSummary document) {
  if (!documents::mayRead(page.dbConn, document, page.visitor())) return std::nullopt;
  return ReadableDocument(std::move(document));
}

std::shared_ptr<const SharedMarkup> sharedBody(Page& page, const ReadableDocument& document, BodyForm form) {
  const std::int64_t id = document.summary().id;
  const auto version = documents::bodyVersion(page.dbConn, id);
  if (!version) throw Failure::ofMissingRow();
  // The page's connection sees one state of the database throughout, so the body read here is the one
  // whose version names the entry.
  return documentBodies().find({id, form, *version}, [&] {
    const std::string body = documents::body(page.dbConn, id);
    return form == BodyForm::FieldText ? html("{}", body).text() : filterBody(body);
  });
}

}  // namespace vardello
