#pragma once
// Path arithmetic for absolute file paths, done on the text alone (nothing is looked
// up on disk).

#include <string>
#include <string_view>

namespace tovrin::icon {

// Removes "." and ".." components, repeated and trailing slashes: "/a/./b/../c/" is
// "/a/c". ".." at the root stays at the root.
std::string standardizedPath(std::string_view path);

// "/a/b" -> "/a", "/a" -> "/", "/" -> "/". The path must be standardised.
std::string parentPath(std::string_view path);

// "/a/b" -> "b", "/" -> "/". The path must be standardised.
std::string_view lastComponent(std::string_view path);

// The text after the last dot of the last component: "Tovrin.app" -> "app". A leading
// dot names a hidden file, not an extension: ".app" -> "".
std::string_view pathExtension(std::string_view path);

}  // namespace tovrin::icon
