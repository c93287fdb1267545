// Documents: publishing, reading, changing and deleting one, and who may do so.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/database.h"
#include "records/accounts.h"
#include "records/terms.h"

namespace vardello {

// What lists show of a document: all but its long texts.
struct DocumentSummary {
  std::int64_t id;
  std::string title;
  std::string titleColour;  // as it was posted
  std::string typeName;
  std::string sender;
  Moment published;
  std::optional<std::string> attachment;  // "upfile/" and the stored name
  bool classified;
  bool limitsSignFor;
  bool asksFeedback;
  bool needsSignFor;
  bool complete;  // every receiver has signed, or none need to
  bool pinned;
};

struct Document : DocumentSummary {
  std::string typeKey;
  std::string receiverList;  // each unit's name followed by "|"
  std::string body;          // the editor's markup as it was sent: never to be shown unfiltered
};

// What the author writes, and can always change.
struct DocumentText {
  std::string title;
  std::string titleColour;
  std::string typeName;
  std::string typeKey;
  std::string body;
};

struct DocumentOptions {
  bool classified = false;
  Terms terms;
};

struct NewDocument {
  DocumentText text;
  DocumentOptions options;
  bool needsSignFor = true;
  std::string sender;
  std::vector<Account> receivers;  // each once
  std::optional<std::string> attachment;
  Moment published;
};

// Who is asking, as far as the rules of access care.
struct Visitor {
  bool signedIn = false;
  bool superAdministrator = false;
  std::string unit;
};

namespace documents {

// For queries that return summaries: the columns of `news`, and how to read them.
inline const Sql kSummaryColumns =
    "ID, 标题, 标题颜色, 类型, 发文者, 发文日期, 发文时间, 附件, 涉密, 签收, 反馈, 签收方式, 签收状态, 置顶";
DocumentSummary readSummary(const Recordset& row);

// Both fail when there is no such document.
DocumentSummary summary(Reader db, std::int64_t id);
Document whole(Reader db, std::int64_t id);
// What tells one stored body from every other: it changes whenever the body does, by whatever means it is
// written. Found without holding the body whole; nothing when there is no such document.
using BodyVersion = StoredDigest;
std::optional<BodyVersion> bodyVersion(Reader db, std::int64_t id);
// The body as it was stored, and the list of its receivers. Both fail when there is no such document.
std::string body(Reader db, std::int64_t id);
std::string receiverList(Reader db, std::int64_t id);

// The documents whose attachment this is.
std::vector<DocumentSummary> naming(Reader db, std::string_view attachment);

// The classified rule: a classified document is for its sender, its receivers and the super administrator.
bool mayRead(Reader db, const DocumentSummary& document, const Visitor& visitor);

// The owner rule: a document is changed by its sender or the super administrator.
bool mayChange(const DocumentSummary& document, const Visitor& visitor);

// Stores the document with a receipt for each receiver, and returns its number.
std::int64_t publish(Writer db, const NewDocument& document);

void setText(Writer db, std::int64_t id, const DocumentText& text);
void setOptions(Writer db, std::int64_t id, const DocumentOptions& options);
void setAttachment(Writer db, std::int64_t id, const std::optional<std::string>& attachment);
void setPinned(Writer db, std::int64_t id, bool pinned);
void setComplete(Writer db, std::int64_t id);

// Removes the document with its receipts.
void remove(Writer db, std::int64_t id);

}  // namespace documents
}  // namespace vardello
