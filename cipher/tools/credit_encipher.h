// The other half of vekdes: enciphering a text so that VEKUnDes gives it
// back. The saver's credit table is made with it (make_credit_table), and
// tests use it; the saver itself only ever deciphers.
#pragma once

#include <string>
#include <string_view>

namespace vekdes {

// The enciphered form of plain under key (both bytes), so that
// VEKUnDes(key, result) gives plain back.
std::string Encipher(std::string_view key, std::string_view plain);

}  // namespace vekdes
