#pragma once
// Cuts the byte stream of standard input into command lines: the size limit, the
// discarding of over-long lines, the carriage-return and blank-line rules.

#include <functional>
#include <string>
#include <string_view>

namespace tovrin {

class LineSplitter {
 public:
  // `deliver` gets each accepted line (carriage return stripped, never blank);
  // `overflow` is called once per line longer than maxCommandBytes.
  LineSplitter(std::function<void(std::string_view)> deliver, std::function<void()> overflow);

  // Feeds the bytes of one read.
  void feed(std::string_view bytes);

 private:
  void deliverLine(std::string_view line);

  std::function<void(std::string_view)> deliver_;
  std::function<void()> overflow_;
  std::string pending_;      // start of a line whose newline has not arrived yet
  bool discarding_ = false;  // skipping the rest of an over-long line
};

}  // namespace tovrin
