/*
 * Drives documents through their whole life and checks the order of events and back end calls, the
 * engine status and what remains after success, cancellation, abort or failure. The engine
 * collects pages between BeginDoc and EndDoc and renders them either together in EndDoc or one by
 * one as the next page begins; many tests turn on this difference. RecordingEngine logs the calls,
 * and the tests clear that log to look at a single step. The file tests use real files in a
 * temporary directory, because replacing and deleting them is part of the behaviour.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/engine/RecordingEngine.h"
#include "tests/support/Paths.h"

namespace seitenwerk {

namespace {

using engine_test::CallsStartingWith;
using engine_test::RecordingEngine;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The full sequence for one page without items; the handlers enclose both output calls. Comparing
// a whole log with it fails as soon as the page also renders an item.
std::vector<std::string> PageEvents(int page) {
  const std::string n = std::to_string(page);
  return {"OnBeforeBeginPage " + n, "BeginPageOutput " + n, "OnAfterBeginPage " + n,
          "OnBeforeEndPage " + n,   "EndPageOutput " + n,   "OnAfterEndPage " + n};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(LifecycleTest, WithoutProcessAfterEachPageAllPagesRenderAtEndDocInOrder) {
  RecordingEngine engine;
  engine.BeginDoc();
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esStarted);
  engine.NewPage();
  engine.NewPage();
  EXPECT_EQ(engine.PageCount(), 3);
  EXPECT_EQ(engine.CurrentPage(), 3);
  // Nothing of a page reaches the back end before EndDoc.
  EXPECT_THAT(engine.calls, ElementsAre("OnBeforeBeginDoc", "BeginDocumentOutput", "OnAfterBeginDoc"));
  engine.calls.clear();
  engine.EndDoc();
  EXPECT_THAT(engine.calls, ElementsAreArray(Concat({PageEvents(1), PageEvents(2), PageEvents(3),
                                                     {"OnBeforeEndDoc", "EndDocumentOutput", "OnAfterEndDoc"}})));
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esFinished);
  // The pages are gone after EndDoc, so both counters return to 0; page numbers must be read
  // before it.
  EXPECT_EQ(engine.PageCount(), 0);
  EXPECT_EQ(engine.CurrentPage(), 0);
}

TEST(LifecycleTest, WithProcessAfterEachPageAPageRendersWhenTheNextBegins) {
  RecordingEngine engine;
  engine.Preferences().SetProcessAfterEachPage(true);
  engine.BeginDoc();
  engine.calls.clear();
  engine.NewPage();
  EXPECT_THAT(engine.calls, ElementsAreArray(PageEvents(1)));
  EXPECT_EQ(engine.GetPages(0), nullptr);  // rendered and freed
  // GetPages counts from 0 and a freed page leaves its slot behind as null, so page 2 stays at
  // index 1.
  ASSERT_NE(engine.GetPages(1), nullptr);
  engine.calls.clear();
  engine.EndDoc();
  EXPECT_THAT(engine.calls,
              ElementsAreArray(Concat({PageEvents(2), {"OnBeforeEndDoc", "EndDocumentOutput", "OnAfterEndDoc"}})));
}

TEST(LifecycleTest, CallsOutsideADocumentAndASecondBeginDocDoNothing) {
  RecordingEngine engine;
  engine.NewPage();
  engine.EndDoc();
  EXPECT_EQ(engine.SaveEngineState(), -1);
  engine.RestoreEngineState(5);  // ignored, no error outside a document
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esNone);

  engine.BeginDoc();
  engine.NewPage();
  engine.calls.clear();
  // With a document open, BeginDoc neither restarts it nor adds a page: the two pages stay and no
  // event fires.
  engine.BeginDoc();
  EXPECT_TRUE(engine.calls.empty());
  EXPECT_EQ(engine.PageCount(), 2);
  engine.EndDoc();
}

// Pages 1 and 3 are created and counted, but neither their handlers nor their output calls run,
// whichever way the pages are rendered.
TEST(LifecycleTest, PagesToRenderSelectsWhatReachesTheBackEnd) {
  for (bool eachPage : {false, true}) {
    RecordingEngine engine;
    engine.Preferences().SetProcessAfterEachPage(eachPage);
    engine.SetPagesToRender("2");
    engine.BeginDoc();
    engine.NewPage();
    engine.NewPage();
    engine.EndDoc();
    EXPECT_THAT(CallsStartingWith(engine.calls, "On"),
                ElementsAreArray(Concat({{"OnBeforeBeginDoc", "OnAfterBeginDoc"},
                                         CallsStartingWith(PageEvents(2), "On"),
                                         {"OnBeforeEndDoc", "OnAfterEndDoc"}})))
        << "ProcessAfterEachPage " << eachPage;
    EXPECT_THAT(CallsStartingWith(engine.calls, "BeginPageOutput"), ElementsAre("BeginPageOutput 2"));
  }
}

TEST(LifecycleTest, PageSelectionEntries) {
  struct Case {
    const char* selection;
    std::vector<int> pages;  // of 1 … 8
  } cases[] = {
      {"", {1, 2, 3, 4, 5, 6, 7, 8}},
      {"1,3-5", {1, 3, 4, 5}},
      {"2 x 7", {2, 7}},
      {"\"2,6\"", {}},         // one quoted entry with a comma is not a number
      {"5-3", {}},
      {"-2", {1, 2}},          // an open bound reaches the first page
      {"7-", {7, 8}},          // … or the last
      {"-", {}},
      {"1-2-3", {}},
      {"99999999999999999999", {}},
      {"3,,8", {3, 8}},
  };
  for (const Case& c : cases) {
    RecordingEngine engine;
    engine.SetPagesToRender(c.selection);
    std::vector<int> selected;
    // Commas and blanks both separate entries. An entry that cannot be read selects nothing but
    // leaves the others valid, so "2 x 7" gives 2 and 7; a number too large for an int is treated
    // the same way. An empty selection means all pages.
    for (int page = 1; page <= 8; ++page)
      if (engine.IsPageToRender(page)) selected.push_back(page);
    EXPECT_EQ(selected, c.pages) << c.selection;
  }
}

// Answers with a fixed result instead of showing a window. The engine is noted inside ShowModal
// because the dialog is bound to it only for the duration of that call.
class SetupDialog : public TkvSetupDialog {
public:
  explicit SetupDialog(TModalResult result) : FResult(result) {}
  TkvCustomDocumentEngine* boundEngine = nullptr;
  int shown = 0;
  TModalResult ShowModal() override {
    ++shown;
    boundEngine = Engine();
    return FResult;
  }

private:
  TModalResult FResult;
};

TEST(LifecycleTest, SetupDialogResultDecidesWhetherTheDocumentStarts) {
  RecordingEngine engine;
  auto dialog = std::make_unique<SetupDialog>(TModalResult::mrCancel);
  engine.SetSetupDialog(dialog.get());
  engine.BeginDoc();  // ShowSetupDialog is off: no dialog
  EXPECT_EQ(dialog->shown, 0);
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esStarted);
  engine.EndDoc();

  engine.Preferences().SetShowSetupDialog(true);
  engine.calls.clear();
  engine.BeginDoc();
  EXPECT_EQ(dialog->shown, 1);
  EXPECT_EQ(dialog->boundEngine, &engine);
  EXPECT_EQ(dialog->Engine(), nullptr);  // unbound again
  // Cancelling ends BeginDoc before any output: OnBeforeBeginDoc has run, but neither the back end
  // nor OnAfterBeginDoc is called.
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esCancelled);
  EXPECT_FALSE(engine.IsDocumentStarted());
  EXPECT_THAT(engine.calls, ElementsAre("OnBeforeBeginDoc"));

  // A destroyed dialog is forgotten; the default dialog answers OK.
  dialog.reset();
  EXPECT_EQ(engine.SetupDialog(), nullptr);
  engine.BeginDoc();
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esStarted);
  engine.EndDoc();
}

// BeginDoc saves the settings and EndDoc brings them back. Red was set before BeginDoc and
// survives; blue was set inside the document and is lost.
TEST(LifecycleTest, SettingsChangedDuringADocumentRevertAtEndDoc) {
  RecordingEngine engine;
  engine.Pen().SetColor(clRed);
  engine.BeginDoc();
  engine.Pen().SetColor(clBlue);
  engine.Font().SetName(u"Other");
  engine.Page().SetPaperSize(TkvPaperSize::Letter);
  engine.TextEffects().SetTextRise(TkvTextRise::trSubscript);
  engine.EndDoc();
  EXPECT_EQ(engine.Pen().Color(), clRed);
  EXPECT_EQ(engine.Font().Name(), TFont().Name());
  EXPECT_EQ(engine.Page().PaperSize(), TkvPaperSize::A4);
  EXPECT_EQ(engine.TextEffects().TextRise(), TkvTextRise::trNormal);
}

TEST(LifecycleTest, PageSettingsAreFixedWhenThePageIsCreated) {
  RecordingEngine engine;
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.BeginDoc();
  engine.Page().SetPaperSize(TkvPaperSize::Custom);
  engine.Page().SetWidth(300);
  engine.NewPage();
  // Page 1 was created by BeginDoc, before the paper size changed, and keeps the A4 width of
  // 8.2677 inches at 96 pixels per inch. The new width counts from page 2 on.
  EXPECT_DOUBLE_EQ(engine.GetPages(0)->Settings().NativeWidth(), 8.2677 * 96);
  EXPECT_DOUBLE_EQ(engine.GetPages(1)->Settings().NativeWidth(), 300);
  // The page's copy reads in native units.
  EXPECT_DOUBLE_EQ(engine.GetPages(1)->Settings().NativeFactor(), 1);
  engine.EndDoc();
}

TEST(EngineStateTest, SaveRestoreAndInvalidIndices) {
  RecordingEngine engine;
  engine.BeginDoc();
  engine.Pen().SetWidth(3);
  const int saved = engine.SaveEngineState();
  EXPECT_EQ(saved, 1);  // 0 is the state saved by BeginDoc
  engine.Pen().SetWidth(7);
  // −1 stands for the state saved last, here index 1.
  engine.RestoreEngineState(-1);
  EXPECT_EQ(engine.Pen().Width(), 3);
  engine.Pen().SetWidth(7);
  // State 0 holds the pen as it was at BeginDoc, with width 1. Going back to it does not discard
  // later states.
  engine.RestoreEngineState(0);
  EXPECT_EQ(engine.Pen().Width(), 1);
  engine.RestoreEngineState(saved);  // states stay in the list
  EXPECT_EQ(engine.Pen().Width(), 3);

  // With two saved states, −1, 0 and 1 are valid; 2 is the first index past the end, and −2 has no
  // special meaning.
  for (int index : {-2, 2, 100}) {
    try {
      engine.RestoreEngineState(index);
      ADD_FAILURE() << "no error for " << index;
    } catch (const EInvalidEngineState& e) {
      EXPECT_STREQ(e.what(), "Not a valid Engine State identifier");
    }
  }
  // Also drops the state saved by BeginDoc, so even −1 finds nothing. EndDoc must still work
  // afterwards.
  engine.ClearEngineStates();
  EXPECT_THROW(engine.RestoreEngineState(-1), EInvalidEngineState);
  engine.EndDoc();
}

TEST(EngineStateTest, ErrorsGoToOnErrorMessageWhenAssigned) {
  RecordingEngine engine;
  std::vector<std::string> messages;
  engine.SetOnErrorMessage([&](TkvCustomDocumentEngine& sender, const Exception& error) {
    EXPECT_EQ(&sender, &engine);
    // Two bools that differ: the error must be one of the two types, and not both.
    EXPECT_NE(dynamic_cast<const EInvalidEngineState*>(&error) != nullptr,
              dynamic_cast<const EInvalidPageNumber*>(&error) != nullptr);
    messages.push_back(error.Message());
  });
  engine.BeginDoc();
  engine.Pen().SetWidth(9);
  EXPECT_NO_THROW(engine.RestoreEngineState(-2));
  EXPECT_EQ(engine.Pen().Width(), 9);  // no effect
  // The document has one page, so 2 is out of range; the error goes to the handler and the current
  // page stays.
  EXPECT_NO_THROW(engine.SetWorkingPage(2));
  EXPECT_EQ(engine.CurrentPage(), 1);
  EXPECT_THAT(messages, ElementsAre("Not a valid Engine State identifier", "Invalid Page Number"));
  engine.EndDoc();
}

// Page numbers start at 1 here, while GetPages counts from 0: working page 1 is GetPages(0). Add
// takes ownership of the item.
TEST(WorkingPageTest, LaterItemsLandOnTheChosenPage) {
  RecordingEngine engine;
  engine.SetMeasurementUnit(TkvUnitType::muPixels);
  engine.BeginDoc();
  engine.NewPage();
  engine.NewPage();
  engine.SetWorkingPage(1);
  EXPECT_EQ(engine.CurrentPage(), 1);
  auto text = std::make_unique<TkvTextItem>();
  text->SetX(11);
  engine.Add(std::move(text));
  EXPECT_EQ(engine.GetPages(0)->DocumentItems().size(), 1u);
  EXPECT_TRUE(engine.GetPages(2)->DocumentItems().empty());
  for (int invalid : {0, 4, -1}) EXPECT_THROW(engine.SetWorkingPage(invalid), EInvalidPageNumber) << invalid;
  engine.calls.clear();
  engine.EndDoc();
  EXPECT_THAT(CallsStartingWith(engine.calls, "Render"), ElementsAre("RenderTextItem 11 0"));
  // Choosing a working page does not change the render order; entry 0 is the OnBeforeBeginPage
  // handler of page 1.
  EXPECT_EQ(engine.calls[1], "BeginPageOutput 1");
}

// Earlier pages are already rendered and freed, so there is nothing to go back to. The call is
// dropped before the number is checked, which is why 7 raises no error.
TEST(WorkingPageTest, IgnoredWithProcessAfterEachPage) {
  RecordingEngine engine;
  engine.Preferences().SetProcessAfterEachPage(true);
  engine.BeginDoc();
  engine.NewPage();
  EXPECT_NO_THROW(engine.SetWorkingPage(7));
  engine.SetWorkingPage(1);
  EXPECT_EQ(engine.CurrentPage(), 2);
  engine.EndDoc();
}

TEST(FileNameTest, TheDefaultExtensionIsRemovedIgnoringCase) {
  struct Case {
    const char* name;
    const char* stored;
  } cases[] = {
      {"report.pdf", "report"},         {"report.PDF", "report"},     {"report", "report"},
      {"report.txt", "report.txt"},     {"a.pdf_b.bmp", "a.pdf_b.bmp"}, {"dir.pdf/report", "dir.pdf/report"},
      {"/tmp/x.Pdf", "/tmp/x"},         {"x.pdf.pdf", "x.pdf"},
  };
  RecordingEngine engine;
  engine.SetFileExtension("pdf");
  for (const Case& c : cases) {
    engine.SetFileName(c.name);
    EXPECT_EQ(engine.FileName(), c.stored) << c.name;
  }
  engine.BeginDoc();
  // The name is fixed while a document is open. "x.pdf" is left over from the last case,
  // "x.pdf.pdf", which loses just one extension.
  engine.SetFileName("other.pdf");
  EXPECT_EQ(engine.FileName(), "x.pdf");
  engine.EndDoc();
}

// Googletest builds a new fixture for each test, so the tests do not share a directory or see each
// other's files.
class OutputFileTest : public ::testing::Test {
protected:
  testing_support::TempDir dir;
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
};

TEST_F(OutputFileTest, ExistingFileIsReplacedAndOpenedAfterCreation) {
  RecordingEngine engine;
  engine.SetFileExtension("pdf");
  engine.SetFileName(dir.File("out.PDF"));
  // The temporary stream is closed at the end of this statement, so the old file is complete
  // before the engine replaces it. Its text is longer than the new content; leftovers would show
  // in the comparison.
  std::ofstream(dir.File("out.pdf")) << "old content that is longer";
  engine.createFiles = true;
  engine.Preferences().SetOpenAfterCreate(true);
  engine.BeginDoc();
  engine.EndDoc();
  std::ifstream in(dir.File("out.pdf"));
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "data");
  EXPECT_THAT(engine.opened, ElementsAre(dir.File("out.pdf")));
}

TEST_F(OutputFileTest, FailureDeletesCreatedFilesAndLeavesTheEngineReusable) {
  const std::string blocker = dir.File("plain-file");
  std::ofstream(blocker) << "x";
  // Two ways for creation to fail: the directory does not exist, or the parent in the path is an
  // ordinary file.
  for (const std::string& bad : {dir.File("missing/out.pdf"), blocker + "/out.pdf"}) {
    RecordingEngine engine;
    engine.SetFileExtension("pdf");
    engine.SetFileName(dir.File("first.pdf"));
    engine.createFiles = true;
    engine.secondFile = bad;
    engine.Preferences().SetOpenAfterCreate(true);
    engine.BeginDoc();
    // The first file is created in BeginDoc, the second in EndDoc. The failure therefore strikes
    // when one file already exists and has to be deleted again.
    ASSERT_TRUE(Exists(dir.File("first.pdf")));
    try {
      engine.EndDoc();
      ADD_FAILURE() << "no error for " << bad;
    } catch (const EFileCreateError& e) {
      EXPECT_STREQ(e.what(),
                   "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application");
    }
    EXPECT_FALSE(Exists(dir.File("first.pdf")));
    EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esError);
    EXPECT_FALSE(engine.IsDocumentStarted());
    EXPECT_TRUE(engine.opened.empty());

    // The next document starts afresh.
    engine.secondFile.clear();
    engine.calls.clear();
    engine.BeginDoc();
    EXPECT_EQ(engine.PageCount(), 1);
    engine.EndDoc();
    EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esFinished);
    EXPECT_TRUE(Exists(dir.File("first.pdf")));
  }
}

TEST_F(OutputFileTest, FailureInBeginDocClosesTheDocument) {
  RecordingEngine engine;
  engine.SetFileExtension("pdf");
  engine.SetFileName(dir.File("missing/out.pdf"));
  engine.createFiles = true;
  EXPECT_THROW(engine.BeginDoc(), EFileCreateError);
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esError);
  EXPECT_FALSE(engine.IsDocumentStarted());
  // The back end was asked to start and failed, so OnAfterBeginDoc does not follow.
  EXPECT_THAT(engine.calls, ElementsAre("OnBeforeBeginDoc", "BeginDocumentOutput"));
}

TEST_F(OutputFileTest, AbortCreationEndsTheDocumentAndDeletesItsFiles) {
  RecordingEngine engine;
  engine.SetFileExtension("pdf");
  engine.SetFileName(dir.File("aborted.pdf"));
  engine.createFiles = true;
  engine.Preferences().SetOpenAfterCreate(true);
  engine.BeginDoc();
  // The flag is acted on at the next NewPage, which then closes the document instead of adding a
  // page.
  engine.SetAbortCreation(true);
  engine.NewPage();
  EXPECT_FALSE(engine.IsDocumentStarted());
  EXPECT_FALSE(Exists(dir.File("aborted.pdf")));
  EXPECT_TRUE(engine.opened.empty());
  // The abort turns OpenAfterCreate off and resets its own flag. The next document is therefore
  // not aborted, but opens its file only if the preference is set again.
  EXPECT_FALSE(engine.Preferences().OpenAfterCreate());
  EXPECT_FALSE(engine.AbortCreation());
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esCancelled);
  // What existed was rendered before the files went.
  EXPECT_THAT(CallsStartingWith(engine.calls, "EndPageOutput"), ElementsAre("EndPageOutput 1"));
}

// An exception from a user's handler passes through EndDoc unchanged, but the document is closed
// first, so the engine can be used again once the handler is removed.
TEST(LifecycleTest, AFailingHandlerClosesTheDocument) {
  RecordingEngine engine;
  engine.SetOnBeforeEndPage([](TkvCustomDocumentEngine&) { throw EConvertError("handler failed"); });
  engine.BeginDoc();
  engine.Add(std::make_unique<TkvTextItem>());
  EXPECT_THROW(engine.EndDoc(), EConvertError);
  EXPECT_FALSE(engine.IsDocumentStarted());
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esError);
  engine.SetOnBeforeEndPage(nullptr);
  engine.BeginDoc();
  engine.EndDoc();
  EXPECT_EQ(engine.EngineStatus(), TkvEngineStatus::esFinished);
}

}  // namespace

}  // namespace seitenwerk
