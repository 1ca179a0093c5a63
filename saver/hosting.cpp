/*
 * Turns a window id given as text into a number, adds it to the instance key and checks that the
 * window exists. Both sources of the text go through ParseWindowId, and a refused one is reported
 * on standard error. The result has three meanings: nullopt for refused text, 0 for no host
 * window, otherwise the id.
 */
#include "hosting.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/system.h"

std::optional<std::uint64_t> ParseWindowId(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // With the prefix gone, 10 characters hold the largest id in decimal, 4294967295, and keep a hex
  // value below 2^40, so the sum can't overflow.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    id = id * base + static_cast<std::uint64_t>(digit);
  }
  if (id == 0 || id > 0xFFFFFFFFu) return std::nullopt;
  return id;
}

std::optional<std::uint64_t> HostWindowFromEnvironment() {
  const char* variable = toolkit::system::HostWindowVariable();
  if (variable == nullptr) return 0;
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == '\0') return 0;
  const std::optional<std::uint64_t> id = ParseWindowId(text);
  if (!id) {
    std::fprintf(stderr, "tezsaver: %s=\"%s\" no es el número de una ventana\n",
                 variable, text);
  }
  return id;
}

std::optional<std::uint64_t> HostWindowFromArgument(std::u16string_view text) {
  const std::string bytes = toolkit::ToUtf8(text);
  // A blank refuses the text here, before ParseWindowId could trim it. An empty text is refused
  // too, where the environment gives 0.
  const std::optional<std::uint64_t> id =
      bytes.find_first_of(" \t\n") == std::string::npos ? ParseWindowId(bytes) : std::nullopt;
  if (!id) {
    std::fprintf(stderr, "tezsaver: --window-id \"%s\" no es el número de una ventana\n",
                 bytes.c_str());
  }
  return id;
}

std::string InstanceKey(std::string_view programPath, std::uint64_t hostWindow) {
  std::string key(programPath);
  if (hostWindow != 0) {
    // The newline keeps path and id apart: without it "/a1" with window 2 and "/a" with window 12
    // would share a key.
    key.push_back('\n');
    key.append(std::to_string(hostWindow));
  }
  return key;
}

bool HostWindowReady(toolkit::Platform& platform, std::uint64_t window, std::string_view givenBy) {
  if (platform.HostWindowExists(window)) return true;
  std::fprintf(stderr, "tezsaver: la ventana 0x%llx de %.*s no existe en la pantalla\n",
               static_cast<unsigned long long>(window), static_cast<int>(givenBy.size()),
               givenBy.data());
  return false;
}
