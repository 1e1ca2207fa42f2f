#include "helper/platform/shared/linux/display_identity.h"

#include <cstdio>

namespace tovrin::platform {
namespace {

std::uint64_t fnv1a64(std::string_view text, std::span<const std::uint8_t> bytes,
                      std::uint64_t seed) {
  std::uint64_t hash = seed;
  auto mix = [&hash](std::uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  };
  for (char c : text) mix(static_cast<std::uint8_t>(c));
  mix(0);
  for (std::uint8_t byte : bytes) mix(byte);
  return hash;
}

}  // namespace

std::string displayUUIDText(std::string_view name, std::span<const std::uint8_t> edid) {
  std::uint64_t high = fnv1a64(name, edid, 0xcbf29ce484222325ull);
  std::uint64_t low = fnv1a64(name, edid, 0x84222325cbf29ce4ull ^ high);
  high = (high & ~0xf000ull) | 0x8000ull;            // version 8
  low = (low & ~(0xc0ull << 56)) | (0x80ull << 56);  // RFC variant
  char text[37];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                static_cast<unsigned>((high >> 16) & 0xffff), static_cast<unsigned>(high & 0xffff),
                static_cast<unsigned>(low >> 48),
                static_cast<unsigned long long>(low & 0xffffffffffffull));
  return text;
}

std::uint32_t displayIdFor(std::string_view uuid) {
  std::uint32_t hash = 2166136261u;
  for (char c : uuid) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  return hash == 0 ? 1 : hash;
}

}  // namespace tovrin::platform
