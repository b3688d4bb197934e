/*
 * Parses a text's leading decimal number in long long, bounding the magnitude before the sign is
 * applied.
 */
#include "kit/numbers.hpp"

#include <algorithm>
#include <climits>

namespace orv {

int atoi_clamped(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate up to one past INT_MAX, which is INT_MIN's magnitude.
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping after each digit keeps the next multiplication from overflowing, however many
        // digits follow.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) return static_cast<int>(-value);
    // With a 32-bit int, an unsigned "2147483648" becomes 2147483647 here.
    return static_cast<int>(std::min<long long>(value, INT_MAX));
}

}  // namespace orv
