/*
 * Enciphers a text front to back, feeding each enciphered byte back into the key stream, so the
 * bytes cannot be handled out of order.
 */
#include "credit_encipher.h"

#include "vekdes_stream.h"

namespace vekdes {

std::string Encipher(std::string_view key, std::string_view plain) {
  std::string out(plain.size(), '\0');
  VekdesStream stream;
  VekdesStreamStart(&stream);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // An empty key counts as a zero byte; the test also keeps the modulo from dividing by zero.
    const unsigned char keyByte = key.empty() ? 0 : static_cast<unsigned char>(key[i % key.size()]);
    const unsigned char c = VekdesEncipherByte(static_cast<unsigned char>(plain[i]),
                                               VekdesStreamValue(&stream, keyByte));
    out[i] = static_cast<char>(c);
    VekdesStreamNext(&stream, c);
  }
  return out;
}

}  // namespace vekdes
