/*
 * Supplies valid requests for the site's pages, the steps that send one, and the site on which
 * they make sense. A test takes a sample, lets `prepare` sign a visitor in, passes that client to
 * `send`, and can compare `state` before and after; `restore` then brings the site back for the
 * next one. The samples name documents by number and users by name, as the constructor of
 * `SampleSite` creates them, so the two have to change together.
 */
#include "tests/support/sample_requests.h"

#include <fmt/format.h>

#include <set>

namespace vardello::testing {
namespace {

namespace fs = std::filesystem;
using Samples = std::vector<SampleRequest>;

constexpr const char* kPassword = TestSite::kPassword;
// Where the upload numbered 20090305080706 lands, relative to the data folder. The number also
// stands in the samples' `file_name`, and the extension is that of the uploaded file.
constexpr const char* kAttachment = "upfile/20090305080706.doc";
constexpr const char* kOrphan = "20010101000000.doc";
constexpr const char* kCodeToken = "0123456789abcdef";

// Samples that leave `changers` empty, as they should change nothing for any visitor.
Samples readingSamples() {
  const Form filter = {{"page", "1"}, {"lx", "true"}, {"lb", "1"}, {"lxname", "通知"}};
  const Form byTitle = {{"leixing", "bt"}, {"btkey", "通知"}, {"page", "1"}};
  const Form advanced = {{"leixing", "gj"},     {"btkey", "通知"},      {"lxkey", "通知"},
                         {"dwkey", "办公室"},   {"qskey", "一中"},      {"ztkey", "0"},
                         {"smkey", "0"},        {"xskey", "0"},         {"fkkey", "1"},
                         {"kskey", "2009-1-1"}, {"jskey", "2009-12-31"}};
  // The values are path, query and form in that order, so an empty second pair of braces makes a
  // request with a form alone.
  Samples samples = {
      {"index.asp", filter},
      {"qtlist.asp", filter},
      {"qsing.asp", filter},
      {"dy.asp", filter},
      {"list.asp", filter},
      {"editlist.asp", filter},
      {"qsnolist.asp", {{"page", "1"}}},
      {"zxqsno.asp", {{"page", "1"}}},
      {"fkshlist.asp", {{"page", "1"}}},
      {"fkedit.asp", {{"ID", "2"}}},
      {"search_to.asp", {}, byTitle},
      {"search_to.asp", {}, advanced},
      {"search_list_to.asp", byTitle},
      {"search_list_to.asp", advanced},
      {"qtdisp.asp", {{"disp_id", "1"}}},
      {"qtdisp.asp", {{"disp_id", "2"}}},
      {"Print.asp", {{"disp_id", "1"}}},
      {"Print.asp", {{"disp_id", "2"}}},
      {"edit.asp", {{"ID", "1"}}},
      {"edit.asp", {{"ID", "2"}}},
      {"qs.asp", {{"look_id", "1"}}},
      {"qtlooker.asp", {{"look_id", "1"}}},
      {"add.asp", {{"jsf", "0"}}},
      {"in_file.asp", {{"file_name", "20090305080706"}}},
      {"load.asp", {{"bm", "学校"}}},
      {"list_bumeng.asp", {{"bumeng", "学校"}}},
      {"delete_user.asp", {{"pageno", "1"}}},
      {"edit_user.asp", {{"doing", "list_all"}}},
      {"edit_user.asp", {{"doing", "change"}}, {{"edit_user", ""}, {"edit_name", "二中"}}},
      {"admin.asp",
       {},
       {{"user", kReceiver}, {"password", kPassword}, {"CheckCode", "1234"}, {"token", kCodeToken}}},
      {"zxadmin.asp",
       {},
       {{"user", kReceiver}, {"password", kPassword}, {"CheckCode", "1234"}, {"token", kCodeToken}}},
      {"images/GetCode.asp", {{"token", kCodeToken}}},
  };
  // The same pages and plain files without any parameters. Some of these paths also occur with a
  // query or a form, which asks something else of the page.
  for (const char* path : {"quit.asp", "images/GetCode.asp", "config.asp", "edit_config.asp", "edit_type.asp",
                           "insert_user.asp", "edit_massage.asp", "Editor/Editor.asp", "Editor/blankpage.asp",
                           "Editor/colorselect.asp", "Editor/fontfacesel.asp", "Editor/fontsizesel.asp",
                           "search.asp", "search_list.asp", "zxPLOVA.asp", "TNDRL.RAR", kAttachment}) {
    samples.push_back({path});
  }
  return samples;
}

Samples administratorsChanges() {
  Samples samples = {
      {"config.asp", {{"qj", "yes"}}, {{"yzm", "False"}, {"fw", "True"}, {"qs", "False"}, {"fk", "True"}}},
      {"config.asp", {{"fwip", "yes"}}, {{"ayxip", "192"}, {"byxip", "168"}, {"cyxip", "1"}}},
      {"config.asp", {{"fwip", "no"}, {"del_id", "2"}}},
      {"edit_config.asp", {}, {{"bumeng", "医院"}}},
      {"edit_config.asp", {{"del", "yes"}, {"del_id", "1"}}},
      {"edit_type.asp", {}, {{"leixing", "决定"}}},
      {"edit_type.asp", {{"del", "yes"}, {"del_id", "2"}}},
      {"insert_user.asp",
       {{"doing", "add"}},
       {{"user", "sizhong"},
        {"user_name", "四中"},
        {"pass1", "chosen"},
        {"pass2", "chosen"},
        {"no", "9"},
        {"user_class", "1"},
        {"bumeng", "学校"}}},
      {"edit_user.asp",
       {{"doing", "editing"}, {"edit_user", "二中"}},
       {{"user_class", "2"}, {"edit_bumeng", "机关"}, {"edit_no", "9"}}},
      {"edit_user.asp", {{"doing", "change_pass"}, {"edit_user", "二中"}}, {{"user_pass", "chosen"}}},
      {"dele_user_doing.asp", {{"del_id", "5"}}},
      {"zhiding.asp", {{"zhiding_id", "1"}, {"doing", "yes"}}},
      {"delete_fujian.asp", {{"doing", "delfj"}}},
      {"fkedit.asp", {{"doing", "plxg"}}, {{"ID", "2"}, {"nr", "已更正"}}},
      {"fksh.asp", {{"doing", "tg"}, {"czid", "2"}}},
      {"fksh.asp", {{"doing", "pb"}, {"czid", "2"}}},
  };
  // Set here for the whole group, so an entry added above needs no `changers` of its own.
  for (SampleRequest& sample : samples) sample.changers = {kAdministrator};
  return samples;
}

Samples otherChanges() {
  const std::vector publishers = {kAuthor, kOtherPublisher, kAdministrator};
  // Document 1 comes from `kAuthor`, so the other publisher may add documents but is not among
  // those who can change this one.
  const std::vector owners = {kAuthor, kAdministrator};
  const Draft draft{.to = {"一中"},
                    .limitDays = 2,
                    .feedbackHours = "24",
                    .more = {{"bumeng1", "机关"}, {"userall", "no"}}};
  // Name and password travel in the form itself, so signing and feedback work without a session.
  // That is why their `changers` are all visitors, the stranger included.
  const Form proof = {{"look_id", "1"}, {"用户名", kReceiver}, {"密码", kPassword}};
  // After the form come the changers, the uploaded file's name and the page to open first. The
  // first entry uploads nothing and opens add.asp before it posts.
  return {
      {"add_to.asp", {{"back", "list.asp"}}, draft.form(), publishers, "", "add.asp"},
      {"upfile.asp", {{"file_name", "20090305080706"}}, {}, publishers, "附件.doc"},
      {"edit_to.asp",
       {{"ID", "1"}},
       {{"bt", "改期的通知"},
        {"nr", "<p>改期。</p>"},
        {"title_color", "#008000"},
        {"LX", "通知"},
        {"LB", "1"},
        {"fs", "0"},
        {"sm", "0"},
        {"qsqy", "1"},
        {"qssx", "2"},
        {"fk", "1"},
        {"fksx", "48"}},
       owners},
      {"editfj.asp", {{"ID", "1"}}, {}, owners},
      {"dele_gongwen.asp", {{"dele_id", "1"}}, {}, owners},
      {"edit_massage.asp",
       {{"doing", "change_pass"}},
       {{"old_pass", kPassword}, {"pass1", "chosen"}, {"pass2", "chosen"}},
       {kReceiver, kOtherPublisher, kAuthor, kAdministrator}},
      {"qsto.asp", {{"tz", "qt"}}, with(proof, {{"签收人", "张三"}}), kVisitors},
      {"fk.asp", {}, with(proof, {{"反馈人", "李四"}, {"反馈内容", "照办"}}), kVisitors},
      {"PLOVA_no.asp", {{"look_id", "2"}}, {}, {kReceiver}},
      {"zxPLOVA_no.asp", {{"look_id", "2"}}, {}, {kReceiver}},
  };
}

}  // namespace

const Samples& sampleRequests() {
  // Built once, on the first call, which C++ makes safe among threads. The reference stays good
  // until the program ends.
  static const Samples all = [] {
    Samples samples;
    for (const Samples& group : {readingSamples(), administratorsChanges(), otherChanges()}) {
      samples.insert(samples.end(), group.begin(), group.end());
    }
    return samples;
  }();
  return all;
}

Client SampleRequest::prepare(int port, const std::string& visitor) const {
  Client client(port);
  if (visitor != kStranger) {
    // A failed sign-in is recorded as a test failure but does not stop here; the caller still gets
    // a client, though one without a session.
    EXPECT_THAT(client.post("admin.asp", {{"user", visitor}, {"password", kPassword}}),
                RedirectsTo("list.asp"));
  }
  // Comes after the sign-in, so that the page is opened in the visitor's own session. Its reply is
  // not checked.
  if (!comesFrom.empty()) client.get(comesFrom);
  return client;
}

Reply SampleRequest::send(Client& client) const {
  // "edit.asp" with ID 1 becomes "edit.asp?ID=1"; a posted request keeps its query in the target
  // as well.
  const std::string target = query.empty() ? path : path + '?' + encodedFields(query);
  // A file name takes precedence: the form of such a sample is not sent.
  if (!fileName.empty()) {
    return client.send("POST", target, kUploadType, uploadBody(fileName, std::string(20'000, 'x')));
  }
  // A sample without a form is a GET even when it changes something, as with dele_gongwen.asp.
  return form.empty() ? client.get(target) : client.post(target, form);
}

SampleSite::SampleSite() : TestSite({.settings = "ProxyAddresses = 127.0.0.1\n"}) {
  sql("INSERT INTO yxfw (允许访问) VALUES ('127.0.0'), ('10.0.0'); UPDATE config SET 开关 = -1 WHERE ID = 2");
  Client author = signIn(kAuthor);
  // The upload precedes the first `publish` so that document 1 gets the attachment. The order of
  // the three `publish` calls decides the numbers 1 to 3 by which the samples refer to the
  // documents.
  author.upload("议程.doc", "agenda");
  publish(author, {.feedbackHours = "24"});
  publish(author, {.to = {kReceiver}, .body = kClassifiedBody, .classified = true, .limitDays = 5});
  publish({.to = {"三中"}, .from = kOtherPublisher});
  signFor(1, "二中");
  feedBack(1, "二中", "收到");
  // A second file, under a name that was given to no document. Its source is the attachment, so
  // the upload must have happened.
  fs::copy_file(server().folders.data / kAttachment, uploads() / kOrphan);

  // Saved last, to include all of the above. VACUUM INTO writes a consistent copy of the database
  // even while the server has it open; its target must not exist yet with anything in it.
  fs::copy(uploads(), saved_.path() / "upfile");
  sql(fmt::format("VACUUM INTO '{}'", (saved_.path() / "database").native()));
}

std::vector<std::string> SampleSite::state() const {
  std::vector<std::string> all = contents();
  // A folder is listed in no particular order; the set sorts the paths, so that equal states
  // compare equal.
  const std::set<fs::path> files(fs::directory_iterator(uploads()), {});
  all.insert(all.end(), files.begin(), files.end());
  return all;
}

void SampleSite::restore() const {
  // One transaction covers all tables, so the server sees the rows either as the sample left them
  // or as they were saved, and never a half-filled table.
  std::string script = fmt::format("ATTACH '{}' AS saved; BEGIN;", (saved_.path() / "database").native());
  // A table that is not listed keeps its changes. sqlite_sequence holds the AUTOINCREMENT
  // counters; with it restored, a new row gets the same number after each restore.
  for (const char* table :
       {"news", "qsnews", "user", "bumeng", "leixing", "config", "yxfw", "sqlite_sequence"}) {
    script += fmt::format("DELETE FROM main.{0}; INSERT INTO main.{0} SELECT * FROM saved.{0};", table);
  }
  sql(script + "COMMIT");
  // Removing the folder first also drops files that a sample added. The copy makes it anew, with
  // the files directly inside but no subfolders.
  fs::remove_all(uploads());
  fs::copy(saved_.path() / "upfile", uploads());
}

}  // namespace vardello::testing
