// The choice among the backends of a table, and what the session offers.
#include "toolkit/backends.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "scoped_variable.h"

namespace {

// Which uses the fake session offers each backend for.
struct Offer {
  bool saver = false;
  bool dialogs = false;
};
Offer offers[3];

template <int kIndex>
bool Offered(toolkit::BackendUse use) {
  return use == toolkit::BackendUse::kSaver ? offers[kIndex].saver : offers[kIndex].dialogs;
}

toolkit::MadeBackend Make(int&, char**) { return {}; }

// As the program's: a slot, a backend for the saver alone, one with dialogs.
constexpr toolkit::Backend kTable[] = {
    {"slot", &Offered<0>, nullptr, false},
    {"native", &Offered<1>, &Make, false},
    {"toolkit", &Offered<2>, &Make, true},
};

TEST(Backends, TheFirstOfferedOrTheOneNamed) {
  using toolkit::BackendUse;
  const struct {
    Offer slot, native, toolkit;
    BackendUse use;
    const char* named;
    const char* chosen;  // null: none, with an error naming the choices
    const char* errorNames;
  } cases[] = {
      // The session's order: the first offered with a maker.
      {{true, true}, {true}, {true, true}, BackendUse::kSaver, "", "native", nullptr},
      {{true, true}, {false}, {true, true}, BackendUse::kSaver, "", "toolkit", nullptr},
      // The dialogs need a backend with them, whatever else is offered.
      {{true, true}, {true, true}, {false, true}, BackendUse::kDialogs, "", "toolkit", nullptr},
      {{}, {}, {}, BackendUse::kSaver, "", nullptr, "no hay"},
      // A name chooses whatever the session offers, but never a slot, an
      // unknown name, or a backend without dialogs for the dialogs.
      {{}, {}, {true}, BackendUse::kSaver, "native", "native", nullptr},
      {{}, {true}, {true}, BackendUse::kSaver, "toolkit", "toolkit", nullptr},
      {{true}, {true}, {true}, BackendUse::kSaver, "slot", nullptr, "native, toolkit"},
      {{}, {true}, {true}, BackendUse::kSaver, "Native", nullptr, "native, toolkit"},
      {{}, {true, true}, {true, true}, BackendUse::kDialogs, "native", nullptr, ": toolkit"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    offers[0] = cases[i].slot;
    offers[1] = cases[i].native;
    offers[2] = cases[i].toolkit;
    std::string error;
    const toolkit::Backend* chosen =
        toolkit::ChooseBackend(kTable, cases[i].use, cases[i].named, error);
    if (cases[i].chosen != nullptr) {
      ASSERT_NE(chosen, nullptr) << error;
      EXPECT_EQ(chosen->name, cases[i].chosen);
    } else {
      EXPECT_EQ(chosen, nullptr);
      EXPECT_NE(error.find(cases[i].errorNames), std::string::npos) << error;
      if (*cases[i].named != '\0') {
        EXPECT_NE(error.find(std::string("TEZ_SAVER_BACKEND=\"") + cases[i].named + "\""),
                  std::string::npos)
            << error;
      }
    }
  }
}

TEST(Backends, WhatTheSessionOffers) {
  ScopedVariable display("DISPLAY", nullptr);
  ScopedVariable wayland("WAYLAND_DISPLAY", nullptr);
  ScopedVariable platform("QT_QPA_PLATFORM", nullptr);
  EXPECT_FALSE(toolkit::XDisplayNamed());
  EXPECT_FALSE(toolkit::WaylandDisplayNamed());
  display.Set("");
  wayland.Set("");
  EXPECT_FALSE(toolkit::XDisplayNamed());
  EXPECT_FALSE(toolkit::WaylandDisplayNamed());
  display.Set(":7");
  wayland.Set("wayland-1");
  EXPECT_TRUE(toolkit::XDisplayNamed());
  EXPECT_TRUE(toolkit::WaylandDisplayNamed());

  const std::pair<const char*, bool> platforms[] = {
      {nullptr, false},          {"", false},        {"xcb", false},
      {"xcb:nograb", false},     {"offscreen", true}, {"offscreen:size=640x480", true},
      {"wayland", true},         {"minimal", true},
  };
  for (const auto& [value, other] : platforms) {
    SCOPED_TRACE(value != nullptr ? value : "unset");
    platform.Set(value);
    EXPECT_EQ(toolkit::QtPlatformNamedOtherThan({"xcb"}), other);
  }
  platform.Set("wayland");
  EXPECT_FALSE(toolkit::QtPlatformNamedOtherThan({"wayland"}));
}

}  // namespace
