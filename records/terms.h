#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/calendar.h"

namespace vardello {

// What a document asks of its receivers, and by when. Every receipt of a document carries the same terms.
struct Terms {
  static constexpr std::int64_t kNoDaysChosen = 9;

  // The last day on which a unit may sign; nothing when there is no limit.
  std::optional<Day> signForDeadline(Moment published) const;

  // Feedback is on time only before this moment. Fails when the hours are no number.
  Moment feedbackDeadline(Moment published) const;

  bool limitsSignFor = false;
  std::int64_t signForDays = kNoDaysChosen;  // after the day of publication
  bool asksFeedback = false;
  std::string feedbackHours;  // after the moment of publication; as typed
};

}  // namespace vardello
