// The choice among the backends of a table, and what the session offers.
#include "toolkit/backend_choice.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "scoped_variable.h"
#include "toolkit/memory/memory_backend.h"

namespace {

using toolkit::Refusal;

// What a fake entry answers when asked: it serves, or refuses so.
struct Answer {
  bool serves = false;
  Refusal refusal = Refusal::kNotOffered;
  const char* reason = "";
};
constexpr Answer kServes{true};

// The fake session: each entry's answer, and how each was asked.
Answer answers[3];
std::vector<std::string> asked;

// Notes the request as "NAME" and its marks: named, failed before, left
// before.
template <int kIndex>
toolkit::Connected Connect(const toolkit::ConnectRequest& request, int&, char**) {
  static const char* const kNames[] = {"native", "other", "toolkit"};
  asked.push_back(std::string(kNames[kIndex]) + (request.named ? " named" : "") +
                  (request.displayFailed ? " failed" : "") + (request.displayLeft ? " left" : ""));
  const Answer& answer = answers[kIndex];
  if (answer.serves) return toolkit::Serve({std::make_unique<toolkit::memory::MemoryPlatform>(), nullptr});
  return toolkit::Refuse(answer.refusal, answer.reason);
}

// As the program's: two backends for the saver alone, one with dialogs.
constexpr toolkit::BackendEntry kTable[] = {
    {"native", false, &Connect<0>},
    {"other", false, &Connect<1>},
    {"toolkit", true, &Connect<2>},
};

TEST(Backends, EachAskedInTurnUntilOneServes) {
  using toolkit::BackendUse;
  constexpr Answer kAbsent{false, Refusal::kNotOffered, "absent"};
  constexpr Answer kFails{false, Refusal::kFailed, "fails"};
  constexpr Answer kGivesWay{false, Refusal::kGivesWay, "gives way"};
  const struct {
    Answer native, other, toolkit;
    BackendUse use;
    const char* named;
    std::vector<std::string> asked;  // the last one asked serves, unless said says why not
    std::vector<std::string> said;
    bool served;
  } cases[] = {
      // The first that serves; a display that failed one is said at once,
      // and the next is asked, told of it.
      {kServes, kServes, kServes, BackendUse::kSaver, "", {"native"}, {}, true},
      {kAbsent, kServes, kServes, BackendUse::kSaver, "", {"native", "other"}, {}, true},
      {kFails, kServes, kServes, BackendUse::kSaver, "", {"native", "other failed"}, {"fails"},
       true},
      // A display given way is left to the next without a word.
      {kFails, kGivesWay, kServes, BackendUse::kSaver, "",
       {"native", "other failed", "toolkit failed left"}, {"fails"}, true},
      {kAbsent, kGivesWay, kServes, BackendUse::kSaver, "", {"native", "other", "toolkit left"},
       {}, true},
      // None serves: what failed was said, each once; else why none did.
      {kFails, kFails, kAbsent, BackendUse::kSaver, "",
       {"native", "other failed", "toolkit failed"}, {"fails", "fails"}, false},
      {kAbsent, kGivesWay, kAbsent, BackendUse::kSaver, "", {"native", "other", "toolkit left"},
       {"no hay ningún medio para mostrar ventanas en esta sesión: absent; gives way; absent"},
       false},
      // The dialogs ask only the entries with them.
      {kServes, kServes, kServes, BackendUse::kDialogs, "", {"toolkit"}, {}, true},
      // A name asks that entry alone, whose refusal, of whatever kind, is said.
      {kServes, kServes, kServes, BackendUse::kSaver, "other", {"other named"}, {}, true},
      {kServes, kGivesWay, kServes, BackendUse::kSaver, "other", {"other named"}, {"gives way"},
       false},
      {kServes, kAbsent, kServes, BackendUse::kSaver, "other", {"other named"}, {"absent"}, false},
      // A name of no entry, or one without dialogs for the dialogs: the
      // choices.
      {kServes, kServes, kServes, BackendUse::kSaver, "Native", {},
       {"TEZ_SAVER_BACKEND=\"Native\" no es ninguno de los medios de este programa; use uno "
        "de estos: native, other, toolkit"},
       false},
      {kServes, kServes, kServes, BackendUse::kDialogs, "native", {},
       {"TEZ_SAVER_BACKEND=\"native\" no tiene los diálogos de /C; use uno de estos: toolkit"},
       false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    answers[0] = cases[i].native;
    answers[1] = cases[i].other;
    answers[2] = cases[i].toolkit;
    asked.clear();
    std::vector<std::string> said;
    int argc = 0;
    const toolkit::MadeBackend made =
        toolkit::SelectBackend(kTable, cases[i].use, cases[i].named, argc, nullptr,
                               [&](const std::string& line) { said.push_back(line); });
    EXPECT_EQ(made.platform != nullptr, cases[i].served);
    EXPECT_EQ(asked, cases[i].asked);
    EXPECT_EQ(said, cases[i].said);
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
