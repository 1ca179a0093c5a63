// The layout tables hold together: every view builds from them alone, so a
// control in a frame that does not exist, a name given twice or a control
// outside its container would break every view at once.
#include "dialogs/dialog_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(DialogLayout, EveryControlLiesInItsContainer) {
  for (const DialogLayout* layout : {&SaverConfigLayout(), &AboutBoxLayout()}) {
    SCOPED_TRACE(std::string(layout->name));
    std::set<std::string_view> names;
    for (const ControlLayout& control : layout->controls) {
      EXPECT_TRUE(names.insert(control.name).second) << control.name << " given twice";
      double width = layout->width;
      double height = layout->height;
      if (!control.container.empty()) {
        // A container comes before what it holds, so that views can build in
        // table order.
        ASSERT_TRUE(names.count(control.container)) << control.name;
        const ControlLayout& frame = ControlNamed(*layout, control.container);
        EXPECT_EQ(frame.kind, ControlKind::kFrame) << control.name;
        width = frame.width;
        height = frame.height;
      }
      EXPECT_GE(control.left, 0) << control.name;
      EXPECT_GE(control.top, 0) << control.name;
      EXPECT_LE(control.left + control.width, width) << control.name;
      EXPECT_LE(control.top + control.height, height) << control.name;
    }
    EXPECT_EQ(ControlNamed(*layout, layout->defaultButton).kind, ControlKind::kCommandButton);
    EXPECT_EQ(ControlNamed(*layout, layout->cancelButton).kind, ControlKind::kCommandButton);
  }
  EXPECT_THROW(ControlNamed(SaverConfigLayout(), "cmdNoSuchButton"), std::logic_error);
}

}  // namespace
