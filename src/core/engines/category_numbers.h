// The built-in category list: the texts of the Site Data category box and
// the numbers the engines' "Categories" sections are keyed by.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvex {

// The number of distinct category numbers (0 to 136).
constexpr int kCategoryNumbers = 137;

// Every category text the program knows, in number order: the 137 numbered
// texts followed by the two that reuse numbers 30 and 31.
const std::vector<std::string>& categoryTexts();

// The number of a category text (exact comparison, no trimming). A text the
// list does not hold gives previous: the number keeps the value it had.
int categoryNumber(std::string_view text, int previous);

}  // namespace halvex
