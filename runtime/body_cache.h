// Documents' bodies as pages show them, made once and shared by all who read them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "platform/response.h"
#include "records/documents.h"

namespace vardello {

class Page;

// How a page shows a stored body: filtered, to be read (`filterBody`), or encoded as the text of the form's
// field in which the editor changes it.
enum class BodyForm { Filtered, FieldText };

// Documents' bodies in the forms that pages show, each made once for each stored version of a document and
// shared, read-only, by every answer that shows it (`Response::appendShared`), so that many readers of a
// large document hold one copy between them.
//
// An entry is found by the document's number, the form and the version of its stored body, so an edit shows
// at once, by whatever means the body was written, and no document's body is ever taken for another's.
// Requests that ask at once for an entry that is missing wait, without spinning, for the first of them to
// make it; if that one fails, the next of them makes its own. The entries are bounded by bytes, each counted
// once, and the least recently used leave first; one that an answer still holds lives on through that answer
// alone, and is found again while it does. Safe across threads.
class BodyCache {
 public:
  struct Key {
    std::int64_t document = 0;
    BodyForm form = BodyForm::Filtered;
    documents::BodyVersion version;

    friend bool operator<(const Key& left, const Key& right) {
      return std::tie(left.document, left.form, left.version) <
             std::tie(right.document, right.form, right.version);
    }
  };

  explicit BodyCache(std::size_t mostBytes) : mostBytes_(mostBytes) {}

  // The entry for `key`; `make` is called, on this thread, when there is none and nobody is making it, and
  // what it gives is kept, within the bound, for the requests after it. Whatever `make` throws reaches only
  // this caller.
  std::shared_ptr<const SharedMarkup> find(const Key& key, const std::function<std::string()>& make);

  // Drops the entries that nobody has asked for since the last call, but for those that an answer still
  // holds, which are found again while it does. True when it dropped any.
  bool shed();

  struct Counts {
    std::size_t entries = 0;
    std::size_t bytes = 0;   // as counted against the bound
    std::uint64_t made = 0;  // since the cache began
  };
  Counts counts() const;

  // What an entry counts against the bound: its markup and the wire's form of it that the host keeps beside
  // it, which is no larger but for characters that the wire's character set lacks.
  static std::size_t countedBytes(const SharedMarkup& markup) { return 2 * markup.markup().size(); }

 private:
  struct Entry {
    std::shared_ptr<const SharedMarkup> markup;
    std::list<Key>::iterator inOrder;  // of use, the latest first
    bool asked = true;                 // since the last `shed`
  };

  std::shared_ptr<const SharedMarkup> foundLocked(const Key& key);
  void keepLocked(const Key& key, const std::shared_ptr<const SharedMarkup>& markup);
  // Takes the entry out of the bound, keeping sight of it while an answer holds it.
  void dropLocked(std::map<Key, Entry>::iterator entry);

  const std::size_t mostBytes_;
  mutable std::mutex mutex_;  // guards the members below
  std::condition_variable madeOne_;
  std::map<Key, Entry> entries_;
  std::list<Key> order_;
  std::map<Key, std::weak_ptr<const SharedMarkup>> leftButHeld_;  // dropped from the bound, maybe still held
  std::set<Key> beingMade_;
  std::size_t bytes_ = 0;
  std::uint64_t made_ = 0;
};

// The cache that every request of this process shares.
BodyCache& documentBodies();

// A document that the classified rule (`documents::mayRead`) lets the visitor of the page read. Only
// `readable` makes one, so that no body leaves the cache for a request that was not let in.
class ReadableDocument {
 public:
  const DocumentSummary& summary() const { return summary_; }

 private:
  friend std::optional<ReadableDocument> readable(Page& page, DocumentSummary document);
  explicit ReadableDocument(DocumentSummary document) : summary_(std::move(document)) {}

  DocumentSummary summary_;
};

std::optional<ReadableDocument> readable(Page& page, DocumentSummary document);

// The document's body in this form, as it is stored in the state of the database that the page sees, from
// `documentBodies`. Fails as a missing row when the document has gone.
std::shared_ptr<const SharedMarkup> sharedBody(Page& page, const ReadableDocument& document, BodyForm form);

}  // namespace vardello
