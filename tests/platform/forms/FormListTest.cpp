#include "platform/app/FormList.h"

#include <memory>
#include <thread>
#include <vector>

#include "platform/forms/Forms.h"
#include "tests/platform/forms/FormsTestUtil.h"

class FormListTest : public FormsTest {};

// The forms list InitializeForms installs for the layers below the widgets: the live forms in
// creation order, a freed one gone, and none for a thread other than the widgets'.
TEST_F(FormListTest, LiveFormsInCreationOrderOnTheWidgetThreadOnly) {
  const size_t Before = ApplicationForms().size();
  std::unique_ptr<TForm, TComponentDeleter> First(new TForm(nullptr));
  TForm Second(nullptr);
  std::vector<TComponent*> Listed = ApplicationForms();
  ASSERT_EQ(Before + 2, Listed.size());
  EXPECT_EQ(First.get(), Listed[Before]);
  EXPECT_EQ(&Second, Listed[Before + 1]);

  First.reset();
  Listed = ApplicationForms();
  ASSERT_EQ(Before + 1, Listed.size());
  EXPECT_EQ(&Second, Listed.back());

  std::vector<TComponent*> OffThread{&Second};
  std::thread([&] { OffThread = ApplicationForms(); }).join();
  EXPECT_TRUE(OffThread.empty());
}
