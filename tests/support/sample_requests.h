// A valid request for everything that a page can be asked, for tests that must hold of all pages alike.
#pragma once

#include "tests/support/test_site.h"

namespace vardello::testing {

// A visitor of each class, by the name under which it signs in.
inline const std::string kStranger;
inline const std::string kReceiver = "一中";
inline const std::string kOtherPublisher = "人事科";
inline const std::string kAuthor = "办公室";
inline const std::string kAdministrator = "admin";
inline const std::vector kVisitors = {kStranger, kReceiver, kOtherPublisher, kAuthor, kAdministrator};

struct SampleRequest {
  // Signs in, and opens the page that a browser would have shown before this request.
  Client prepare(int port, const std::string& visitor) const;
  Reply send(Client& client) const;

  std::string path;
  Form query;
  Form form;                          // a request with a form is posted
  std::vector<std::string> changers;  // the visitors for whom it changes something
  std::string fileName;               // of the file that it uploads, if any
  std::string comesFrom;
};

const std::vector<SampleRequest>& sampleRequests();

// The site that the samples are meant for, with the address gate on and these documents:
//   1. from the author to the receiver and 二中, with an attachment; 二中 has signed and given feedback
//   2. from the author to the receiver, classified and with a time limit
//   3. from the other publisher to 三中; no sample touches it
class SampleSite : public TestSite {
 public:
  static constexpr const char* kClassifiedBody = "绝密内容";

  SampleSite();

  // The database's rows, and the names in the upload folder.
  std::vector<std::string> state() const;

  // Undoes all changes.
  void restore() const;

 private:
  TemporaryFolder saved_;
};

}  // namespace vardello::testing
