#pragma once
// Unsigned 32-bit numbers in decimal, for the text builders that write into a buffer of
// their own: one multiplication per pair of digits instead of a division.

#include <cstdint>
#include <cstring>

namespace tovrin {
namespace decimal {

inline char* putDigit(char* out, std::uint64_t digit) {
  *out = static_cast<char>('0' + digit);
  return out + 1;
}

inline char* putPair(char* out, std::uint64_t twoDigits) {
  static constexpr char pairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  std::memcpy(out, pairs + 2 * twoDigits, 2);
  return out + 2;
}

// The next two digits of a 32.32 fixed-point fraction.
inline char* putNextPair(char* out, std::uint64_t& fraction) {
  fraction = (fraction & 0xffffffffu) * 100;
  return putPair(out, fraction >> 32);
}

// Below 1,000,000. The value times 2^32 / 100^k (rounded up) holds the leading one or
// two digits in its upper half and the rest as a fraction, from which each further pair
// is one multiplication by 100; for numbers this small the rounding never reaches the
// next digit.
inline char* putUpToSixDigits(char* out, std::uint32_t value) {
  if (value < 100) return value < 10 ? putDigit(out, value) : putPair(out, value);
  std::uint64_t t;
  if (value < 10000) {
    t = value * std::uint64_t{42949673};  // 2^32 / 100, rounded up
    out = value < 1000 ? putDigit(out, t >> 32) : putPair(out, t >> 32);
  } else {
    t = value * std::uint64_t{429497};  // 2^32 / 10^4, rounded up
    out = value < 100000 ? putDigit(out, t >> 32) : putPair(out, t >> 32);
    out = putNextPair(out, t);
  }
  return putNextPair(out, t);
}

}  // namespace decimal

// Seven digits or more: the last four apart from the rest.
char* writeLongDecimal(std::uint32_t value, char* out);

// Writes `value` in decimal, without leading zeros, at `out`, which must have room for
// 10 bytes; returns the end of what it wrote.
inline char* writeDecimal(std::uint32_t value, char* out) {
  if (value < 1000000) return decimal::putUpToSixDigits(out, value);
  return writeLongDecimal(value, out);
}

}  // namespace tovrin
