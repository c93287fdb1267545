/*
 * Maps request paths to page classes. The table pairs a path with an instance of `run`, which
 * gives handlers of different types one common signature. findRoute returns the matching entry,
 * and calling its function builds the page, runs it and finishes it. A new page needs its class
 * and an entry in the table.
 */
#include "pages/routes.h"

#include "pages/handlers.h"
#include "platform/text.h"

namespace vardello {
namespace {

// The page object lives for one request, so nothing kept in its own members reaches the next. An
// exception that leaves I_init skips OnEndPage.
template <class Handler>
void run(const ObjectContext& context, const SiteStores& stores, std::string_view path) {
  Handler page(context, stores, path);
  page.I_init();
  page.OnEndPage();
}

// A path that ends in a slash stands for a folder and the others for a single page. The first
// match wins, so a folder entry must not precede a page inside it.
constexpr Route kRoutes[] = {
    {"admin.asp", run<SignIn>},
    {"zxadmin.asp", run<CompactSignIn>},
    {"quit.asp", run<SignOut>},
    {"images/GetCode.asp", run<PictureCode>},
    {"config.asp", run<SiteSettings>},
    {"edit_config.asp", run<EditDepartments>},
    {"edit_type.asp", run<EditDocumentTypes>},
    {"load.asp", run<UnitPicker>},
    {"list_bumeng.asp", run<DepartmentUnits>},

    {"insert_user.asp", run<CreateAccount>},
    {"edit_user.asp", run<EditAccount>},
    {"delete_user.asp", run<AccountList>},
    {"dele_user_doing.asp", run<DeleteAccount>},
    {"edit_massage.asp", run<ChangePassword>},

    {"Editor/Editor.asp", run<Editor>},
    {"Editor/blankpage.asp", run<BlankEditingPage>},
    {"Editor/colorselect.asp", run<ColourDialog>},
    {"Editor/fontfacesel.asp", run<FontFaceDialog>},
    {"Editor/fontsizesel.asp", run<FontSizeDialog>},

    {"add.asp", run<PublishingForm>},
    {"add_to.asp", run<PublishDocument>},
    {"list.asp", run<SignedInList>},
    {"in_file.asp", run<UploadForm>},
    {"upfile.asp", run<StoreUpload>, true},
    {"editfj.asp", run<RemoveAttachment>},
    {"edit.asp", run<EditForm>},
    {"edit_to.asp", run<StoreEdit>},
    {"editlist.asp", run<MaintenanceList>},
    {"dele_gongwen.asp", run<DeleteDocument>},
    {"zhiding.asp", run<PinDocument>},
    {"delete_fujian.asp", run<CleanUpAttachments>},

    {"index.asp", run<Home>},
    {"qtlist.asp", run<PublicList>},
    {"qsing.asp", run<OpenDocuments>},
    {"dy.asp", run<EmbeddableList>},
    {"search.asp", run<PublicSearchForm>},
    {"search_list.asp", run<SignedInSearchForm>},
    {"search_to.asp", run<PublicSearchResults>},
    {"search_list_to.asp", run<SignedInSearchResults>},
    {"qtdisp.asp", run<DisplayDocument>},
    {"Print.asp", run<PrintDocument>},
    {"upfile/", run<DownloadAttachment>},
    {"qs.asp", run<SignForForm>},
    {"qsto.asp", run<SignFor>},
    {"qtlooker.asp", run<SignForStatus>},
    {"TNDRL.RAR", run<DownloadNotifier>},

    {"fk.asp", run<GiveFeedback>},
    {"fkshlist.asp", run<ReviewList>},
    {"fkedit.asp", run<CorrectFeedback>},
    {"fksh.asp", run<ReviewFeedback>},
    {"qsnolist.asp", run<WaitingList>},
    {"zxqsno.asp", run<CompactWaitingList>},
    {"PLOVA_no.asp", run<StopReminding>},
    {"zxPLOVA_no.asp", run<CompactStopReminding>},
    {"zxPLOVA.asp", run<NotifierStatus>},
};

}  // namespace

// The array is static, so the span and the pointers that findRoute returns stay valid while the
// program runs.
std::span<const Route> routes() { return kRoutes; }

// Gives null when nothing matches, so the caller must test the result.
const Route* findRoute(std::string_view path) {
  for (const Route& route : routes()) {
    const bool isFolder = route.path.ends_with('/');
    // For a folder, the request is cut to the entry's length: "upfile/a.doc" becomes "upfile/" and
    // matches. A shorter path is left whole and does not match. Case is ignored, so PRINT.ASP
    // finds Print.asp.
    if (equalIgnoringCase(route.path, isFolder ? path.substr(0, route.path.size()) : path)) return &route;
  }
  return nullptr;
}

}  // namespace vardello
