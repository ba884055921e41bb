// The pipelines a report reaches in a running program with windows: its owner's, then the data
// modules', then those of every other form the widget library lists, each once; a freed form's
// pipelines are gone at the next refresh, and a template loaded on one form finds a pipeline that
// another form holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/DataModule.h"
#include "platform/classes/Streams.h"
#include "platform/forms/Forms.h"
#include "ppreport/core/ppDB.h"
#include "ppreport/core/ppDataSetPipe.h"
#include "ppreport/core/ppTemplate.h"
#include "ppreport/generation/ppReport.h"

namespace {

// A form that makes its pipelines as the program's forms make their components.
class TPipelineForm : public TForm {
public:
  TPipelineForm(const char* FormName, std::initializer_list<const char*> Pipelines) : TForm(nullptr) {
    SetName(FormName);
    for (const char* Name : Pipelines) {
      auto* P = new TppDataSetPipeline(this);
      P->SetName(Name);
    }
  }
  TppDataPipeline* Pipeline(const char* Name) const { return dynamic_cast<TppDataPipeline*>(FindComponent(Name)); }
};

using TPipelineFormPtr = std::unique_ptr<TPipelineForm, TComponentDeleter>;

// The names of the listed pipelines among Mine, in list order (forms other tests left alive do
// not count).
std::vector<std::string> ListedAmong(const TppDataPipelineList& List, const std::vector<std::string>& Mine) {
  std::vector<std::string> Names;
  for (int I = 0; I < List.Count(); ++I) {
    const std::string Name = List.GetDataPipeline(I)->Name();
    if (std::find(Mine.begin(), Mine.end(), Name) != Mine.end()) Names.push_back(Name);
  }
  return Names;
}

TEST(ppPipelineListForms, OwnerThenDataModulesThenEveryOtherFormEachOnce) {
  // Forms before and after the owner, so that the order cannot come from the forms list alone.
  TPipelineFormPtr Customers(new TPipelineForm("frmCustomers", {"plCustomer", "plHidden"}));
  Customers->Pipeline("plHidden")->SetVisible(false);
  TPipelineFormPtr Orders(new TPipelineForm("frmOrders", {"plOrders"}));
  auto* Report = new TppReport(Orders.get());
  TDataModule Module(nullptr);
  auto* InModule = new TppDataSetPipeline(&Module);
  InModule->SetName("plModule");
  TPipelineFormPtr Items(new TPipelineForm("frmItems", {"plItems"}));
  const std::vector<std::string> Mine = {"plCustomer", "plHidden", "plOrders", "plModule", "plItems"};

  TppDataPipelineList List(Report);
  EXPECT_EQ((std::vector<std::string>{"plOrders", "plModule", "plCustomer", "plItems"}), ListedAmong(List, Mine));
  EXPECT_EQ(Items->Pipeline("plItems"), List.GetDataPipelineForName("PLITEMS"));
  // Off the main thread only the owner's: the forms and data modules belong to the main thread.
  std::vector<std::string> OffMain;
  std::thread([&] { OffMain = ListedAmong(TppDataPipelineList(Report), Mine); }).join();
  EXPECT_EQ((std::vector<std::string>{"plOrders"}), OffMain);

  // A freed form takes its pipelines with it; a new one brings its own.
  Customers.reset();
  TPipelineFormPtr Late(new TPipelineForm("frmLate", {"plLate"}));
  List.Refresh();
  EXPECT_EQ((std::vector<std::string>{"plOrders", "plModule", "plItems", "plLate"}),
            ListedAmong(List, {"plCustomer", "plOrders", "plModule", "plItems", "plLate"}));
  EXPECT_EQ(nullptr, List.GetDataPipelineForName("plCustomer"));
}

// The product path: a report template names its pipeline, and loading it on a form that does not
// hold that pipeline finds it on the form that does.
TEST(ppPipelineListForms, ATemplateLoadedOnOneFormFindsThePipelineOfAnother) {
  TPipelineFormPtr Data(new TPipelineForm("frmData", {"plInvoices"}));
  TPipelineFormPtr First(new TPipelineForm("frmFirst", {}));
  auto* Saved = new TppReport(First.get());
  Saved->SetDataPipeline(Data->Pipeline("plInvoices"));
  TMemoryStream Template;
  Saved->Template()->SaveToStream(Template);

  TPipelineFormPtr Second(new TPipelineForm("frmSecond", {}));
  auto* Loaded = new TppReport(Second.get());
  Template.SetPosition(0);
  Loaded->Template()->LoadFromStream(Template);
  EXPECT_EQ(Data->Pipeline("plInvoices"), Loaded->DataPipeline());
}

}  // namespace
