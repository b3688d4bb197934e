// The event map's pattern compiler and matcher. This platform has no
// regcmp/regex, so the library carries its own for the same language:
//
//   c        an ordinary character matches itself
//   .        any character but a newline
//   [...]    one character of the set; a-z is a range in byte order; '-' is
//            literal first (after an optional ^) or last, ']' is literal
//            first (after an optional ^); [^...] never matches a newline;
//            inside brackets . * [ \ are ordinary
//   x*  x+   zero or more, one or more of the item before
//   x{m} x{m,} x{m,u}
//            exactly m, at least m, m to u times (m <= u < 256)
//   (...)    a group; (...)$n (n a digit) also stores the text the group
//            matched as return value n
//   ^        at the very start: the match starts at the start of the subject
//   $        at the very end: the match ends at the end of the subject
//   \c       the character c, literal
//
// Everything else is an ordinary character: '?' and '|' (there is no
// alternation; "optional" is {0,1}), '^' anywhere but at the start, '$'
// anywhere but at the end and not directly after a ')' with a digit after
// it, '}' and ']' outside brackets.
//
// Choices where the language leaves room (a pattern breaking one of these
// does not compile):
//   - The empty pattern is valid; it matches the empty text at offset 0.
//   - A quantifier needs an item before it: a pattern or group that starts
//     with *, + or {, or an item with two quantifiers (a**, a{2}*), does not
//     compile. A '{' after an item always starts a bound; write \{ for the
//     character.
//   - Each return value digit may be used once in a pattern; with ten digits
//     this is the "at most ten" of the language.
//   - A quantifier may follow (...)$n: (ab)$0* repeats the group and $0 is
//     the text of its last iteration.
//   - In brackets "x-y" with x above y does not compile; "[--/]" is the range
//     from '-' to '/'; a '-' right after a range ("[a-c-e]") is literal.
//   - Groups nest at most kMaxNesting deep, and a pattern whose compiled
//     form (counted repetitions are written out, and the block holds the
//     program forward and reversed) would exceed kMaxBlock bytes does not
//     compile: about 4000 items after expansion.
//
// Which match: the leftmost starting position that allows a match wins; at
// that position the match and the captures are those a greedy backtracking
// matcher finds (each repetition prefers one more iteration, earlier items
// decide before later ones, the first complete match in that order wins). A
// group in a repetition returns its last iteration; a group that took no
// part in the match leaves its return value as it was. A repetition whose
// body can match the empty text needs one more rule to end: the matcher
// never tries twice to go on from the same place of the pattern at the same
// subject position (without back-references a second try could only repeat
// the first, except around an empty iteration), so a loop that has matched
// the empty text is left instead of being entered again at that position.
//
// The matcher runs in time linear in the subject. A subject that lacks a
// literal every match contains is rejected with memchr/memmem. A bit-state
// backtracker takes subjects whose (instruction, position) bitmap is small;
// otherwise a lazily built DFA finds the match (a pattern ending in $ is
// scanned backwards from the end) and the backtracker or a Pike-style
// simulation then finds the captures inside it. All give the same results.
// The DFA keeps its states per thread between calls, bounded in memory and
// emptied when full; everything else is per call, and nothing depends on
// the input's depth of recursion, so concurrent calls on one compiled
// pattern are safe. Subjects may hold any bytes, compared as unsigned;
// subjects of 2 GiB or more are not searched (no match).
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace orv::re {

// Groups may nest this deep.
inline constexpr int kMaxNesting = 64;
// The largest compiled pattern, in bytes.
inline constexpr std::size_t kMaxBlock = std::size_t{64} * 1024;
// Return values $0 to $9.
inline constexpr int kReturnValues = 10;

// Compiles the concatenation of the given pattern strings. Returns one
// self-contained block from malloc (no pointers into other allocations; the
// caller releases it with free), or nullptr when the pattern is invalid.
char *compile(std::initializer_list<std::string_view> parts);
char *compile(std::string_view pattern);

struct Captures {
    std::optional<std::string_view> value[kReturnValues];
};

// Searches subject for the leftmost match. Returns false when there is none
// (also for a null or damaged compiled block). On a match sets *start / *end
// (offsets into subject) when non-null and, for each n in 0..9 whose group
// took part in the match, caps->value[n] = the captured text (a view into
// subject); entries of groups that took no part are left as they were. caps
// may be null.
bool search(const char *compiled, std::string_view subject, std::size_t *start, std::size_t *end, Captures *caps);

// The same for a block whose size is known to be `size` bytes: the block's
// own size must fit in it. Used where the bytes may come from anywhere.
bool search_sized(const char *compiled, std::size_t size, std::string_view subject, std::size_t *start,
                  std::size_t *end, Captures *caps);

// The size in bytes recorded in a compiled block, or 0 when the block is
// null or not one of ours.
std::size_t compiled_size(const char *compiled);

}  // namespace orv::re

// C-style forms in the spirit of the System V functions (internal, not
// exported).

// Compiles the concatenation of the strings up to the first null pointer.
// A null first argument gives nullptr.
char *orv_regcmp(const char *first, ...);

// Matches the NUL-terminated subject. Returns nullptr on no match (or a null
// argument), else a pointer to the first subject character after the match;
// *loc1 (if loc1 is non-null) gets the match start. ret[n] (if ret and
// ret[n] are non-null) receives return value n, NUL-terminated, truncated to
// ret_size - 1 bytes (nothing is written when ret_size is 0); buffers of
// groups that took no part in the match are left as they were.
const char *orv_regex(const char *compiled, const char *subject, const char **loc1, char *const ret[10],
                      std::size_t ret_size);
