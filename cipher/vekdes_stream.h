/* The key stream k(i) of vekdes.h, shared by the library and by the tool that
 * enciphers the credit texts, so the two cannot drift apart. Plain integer
 * code: the Windows library is built without a C runtime. */
#ifndef VEKDES_STREAM_H
#define VEKDES_STREAM_H

/* The chaining value before the first byte. */
#define VEKDES_CHAIN_START 0x5Au
/* Added to the key stream per position, so that a short key repeats less
 * visibly. */
#define VEKDES_POSITION_STEP 29u

/* State carried from byte to byte: the position term 29 * i mod 255 and the
 * previous enciphered byte. */
typedef struct VekdesStream {
  unsigned position;
  unsigned chain;
} VekdesStream;

static inline void VekdesStreamStart(VekdesStream* s) {
  s->position = 0;
  s->chain = VEKDES_CHAIN_START;
}

/* k(i) for the key byte of this position. */
static inline unsigned VekdesStreamValue(const VekdesStream* s, unsigned char keyByte) {
  return (keyByte + s->position + s->chain) % 255u;
}

/* Moves on to the next position once byte i has been handled; cipherByte is
 * c(i), the enciphered form of that byte. */
static inline void VekdesStreamNext(VekdesStream* s, unsigned char cipherByte) {
  s->position = (s->position + VEKDES_POSITION_STEP) % 255u;
  s->chain = cipherByte;
}

static inline unsigned char VekdesEncipherByte(unsigned char plain, unsigned k) {
  if (plain == 0) return 0;
  return (unsigned char)(1u + (plain - 1u + k) % 255u);
}

static inline unsigned char VekdesDecipherByte(unsigned char cipher, unsigned k) {
  if (cipher == 0) return 0;
  return (unsigned char)(1u + (cipher - 1u + 255u - k) % 255u);
}

#endif
