// The page handlers, by the folder that defines their `body`. routes.cpp gives each its path.
#pragma once

#include "runtime/page.h"

// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the name being declared.
#define VARDELLO_PAGE(Name)  \
  struct Name final : Page { \
    using Page::Page;        \
    void body() override;    \
  }

namespace vardello {

// signin
VARDELLO_PAGE(SignIn);
VARDELLO_PAGE(CompactSignIn);
VARDELLO_PAGE(SignOut);
VARDELLO_PAGE(PictureCode);
VARDELLO_PAGE(SiteSettings);
VARDELLO_PAGE(EditDepartments);
VARDELLO_PAGE(EditDocumentTypes);
VARDELLO_PAGE(UnitPicker);
VARDELLO_PAGE(DepartmentUnits);

// accounts
VARDELLO_PAGE(CreateAccount);
VARDELLO_PAGE(EditAccount);
VARDELLO_PAGE(AccountList);
VARDELLO_PAGE(DeleteAccount);
VARDELLO_PAGE(ChangePassword);

// editor
VARDELLO_PAGE(Editor);
VARDELLO_PAGE(BlankEditingPage);
VARDELLO_PAGE(ColourDialog);
VARDELLO_PAGE(FontFaceDialog);
VARDELLO_PAGE(FontSizeDialog);

// documents
VARDELLO_PAGE(PublishingForm);
VARDELLO_PAGE(PublishDocument);
VARDELLO_PAGE(SignedInList);
VARDELLO_PAGE(UploadForm);
VARDELLO_PAGE(StoreUpload);
VARDELLO_PAGE(RemoveAttachment);
VARDELLO_PAGE(EditForm);
VARDELLO_PAGE(StoreEdit);
VARDELLO_PAGE(MaintenanceList);
VARDELLO_PAGE(DeleteDocument);
VARDELLO_PAGE(PinDocument);
VARDELLO_PAGE(CleanUpAttachments);

// portal
VARDELLO_PAGE(Home);
VARDELLO_PAGE(PublicList);
VARDELLO_PAGE(OpenDocuments);
VARDELLO_PAGE(EmbeddableList);
VARDELLO_PAGE(PublicSearchForm);
VARDELLO_PAGE(SignedInSearchForm);
VARDELLO_PAGE(PublicSearchResults);
VARDELLO_PAGE(SignedInSearchResults);
VARDELLO_PAGE(DisplayDocument);
VARDELLO_PAGE(PrintDocument);
VARDELLO_PAGE(DownloadAttachment);
VARDELLO_PAGE(SignForForm);
VARDELLO_PAGE(SignFor);
VARDELLO_PAGE(SignForStatus);
VARDELLO_PAGE(DownloadNotifier);

// followup
VARDELLO_PAGE(GiveFeedback);
VARDELLO_PAGE(ReviewList);
VARDELLO_PAGE(CorrectFeedback);
VARDELLO_PAGE(ReviewFeedback);
VARDELLO_PAGE(WaitingList);
VARDELLO_PAGE(CompactWaitingList);
VARDELLO_PAGE(StopReminding);
VARDELLO_PAGE(CompactStopReminding);
VARDELLO_PAGE(NotifierStatus);

}  // namespace vardello

#undef VARDELLO_PAGE
