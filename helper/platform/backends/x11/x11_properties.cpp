#include "helper/platform/backends/x11/x11_properties.h"

#include "helper/text/replace_invalid_utf8.h"

#include <cstring>

namespace tovrin::platform::x11 {
namespace {

// The bytes up to the end of the last whole UTF-8 sequence: a reply cut short by its
// bound may end inside one.
std::string_view withoutPartialSequence(std::string_view bytes) {
  std::size_t back = 0;
  while (back < 3 && back < bytes.size() &&
         (static_cast<unsigned char>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80) {
    ++back;
  }
  if (back == bytes.size()) return bytes;  // no lead byte: ill-formed, replaced as such
  auto lead = static_cast<unsigned char>(bytes[bytes.size() - 1 - back]);
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length > back + 1) bytes.remove_suffix(back + 1);
  return bytes;
}

}  // namespace

std::vector<std::uint32_t> listProperty(xcb_connection_t* connection,
                                        xcb_get_property_cookie_t cookie) {
  auto reply = take(connection, cookie, xcb_get_property_reply);
  if (!reply || reply->format != 32 || reply->type == XCB_ATOM_NONE) return {};
  int length = xcb_get_property_value_length(reply.get());
  const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return std::vector<std::uint32_t>(values, values + length / 4);
}

std::optional<std::uint32_t> cardinalProperty(xcb_connection_t* connection,
                                              xcb_get_property_cookie_t cookie) {
  std::vector<std::uint32_t> values = listProperty(connection, cookie);
  if (values.empty()) return std::nullopt;
  return values.front();
}

std::string wmClassOf(xcb_connection_t* connection, xcb_get_property_cookie_t cookie,
                      xcb_atom_t utf8String) {
  auto reply = take(connection, cookie, xcb_get_property_reply);
  if (!reply || reply->format != 8) return {};
  if (reply->type != XCB_ATOM_STRING && (reply->type != utf8String || utf8String == XCB_NONE)) {
    return {};
  }
  const char* text = static_cast<const char*>(xcb_get_property_value(reply.get()));
  std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
  const char* end = text + length;
  const char* instanceEnd = static_cast<const char*>(std::memchr(text, '\0', length));
  if (instanceEnd == nullptr || instanceEnd + 1 >= end) return {};
  const char* classStart = instanceEnd + 1;
  const char* classEnd = static_cast<const char*>(
      std::memchr(classStart, '\0', static_cast<std::size_t>(end - classStart)));
  std::string_view bytes(
      classStart, static_cast<std::size_t>((classEnd != nullptr ? classEnd : end) - classStart));
  if (reply->type == XCB_ATOM_STRING) return latin1ToUTF8(bytes);  // a character per byte
  if (classEnd == nullptr && reply->bytes_after > 0) bytes = withoutPartialSequence(bytes);
  return replaceInvalidUTF8(bytes);
}

std::string latin1ToUTF8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char byte : bytes) {
    auto code = static_cast<unsigned char>(byte);
    if (code < 0x80) {
      text += byte;
    } else {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

}  // namespace tovrin::platform::x11
