// Receipts: one for each document and receiving unit, holding the unit's signature and its feedback.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/database.h"
#include "records/slice.h"
#include "records/terms.h"

namespace vardello {

// Who did something for a unit, when and from where. Empty until it is done.
struct Signature {
  std::string person;
  std::optional<Moment> time;
  std::string address;
};

enum class Review { Pending, Approved, Screened };

struct Feedback {
  bool onTime;
  Signature signature;
  std::string text;
  Review review;  // screening outweighs approval
};

struct Receipt {
  std::int64_t id;
  std::int64_t documentId;
  std::string unit;
  Moment published;
  Terms terms;
  bool isSigned;
  Signature signature;
  Feedback feedback;
};

// A sign-for or a feedback as a unit sends it. The unit proves itself by the copies in its receipt.
struct Submission {
  std::int64_t documentId;
  std::string name;
  std::string digest;
  std::string person;
  std::string address;
  Moment time;
};

enum class Outcome { NotListed, WrongPassword, AlreadyDone, NotAsked, Recorded };

namespace receipts {

// Fails when there is no such receipt.
Receipt withId(Reader db, std::int64_t id);

// In the order of the units.
std::vector<Receipt> ofDocument(Reader db, std::int64_t documentId);

// Any receipt of the document, for what they all have in common.
std::optional<Receipt> anyOfDocument(Reader db, std::int64_t documentId);

std::optional<Receipt> ofUnit(Reader db, std::int64_t documentId, std::string_view unit);

// A receipt is signed once, and its signature never changes. The deadline is the caller's to test.
Outcome signFor(Writer db, const Submission& submission);

// Feedback that is on time is final. Late feedback is stored too, and may be sent again.
Outcome giveFeedback(Writer db, const Submission& submission, std::string_view text);

void stopReminding(Writer db, std::int64_t id);

// Feedback that has a text and no decision, oldest first.
std::int64_t countAwaitingReview(Reader db);
std::vector<Receipt> awaitingReview(Reader db, Slice slice);

// These fail when there is no such receipt.
void correctFeedback(Writer db, std::int64_t id, std::string_view text);
void approveFeedback(Writer db, std::int64_t id);
void screenFeedback(Writer db, std::int64_t id);

}  // namespace receipts
}  // namespace vardello
