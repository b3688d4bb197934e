// The layout of a compiled pattern, shared by the compiler, the matchers and
// the tests that look inside. One block:
//
//   Header | Inst[ninst] | Class[nclass]
//
// The program is a list of instructions run from instruction 0; a thread
// that reaches kMatch has matched. Only kSplit has two successors, and its
// first one is the preferred one: running the successors in that order is
// what gives the greedy backtracking priority. Behind the program's kMatch
// follows, from `rev_start`, the same pattern reversed and without
// captures or anchors: run backwards from the end of a match it finds
// where the match starts. The block holds offsets only, no pointers, so it
// can be copied and freed as one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/regcmp/regcmp.hpp"

namespace orv::re::prog {

// The first four bytes of every block, "ORX1".
inline constexpr std::uint32_t kMagic = 0x3158524fu;
inline constexpr int kGroups = 10;
// Slots 0 and 1 hold the match; each return value in use takes two more.
inline constexpr int kMaxSlots = 2 + 2 * kGroups;
inline constexpr std::uint8_t kNoSlot = 0xff;
inline constexpr std::size_t kPrefixMax = 16;
inline constexpr std::size_t kNeedMax = 16;

enum Op : std::uint8_t {
    kByte = 1,  // the byte `arg`; in the forward program `y` counts it and
                // the kByte instructions after it that no other path leads
                // into (the literal text from here, at least 1)
    kAny,       // any byte but a newline
    kClass,     // a byte of class `x`
    kSplit,     // go on at `x`, and with lower priority at `y`
    kSave,      // record the position in slot `arg`
    kEnd,       // only at the end of the subject
    kMatch,
};

// Inst::flags
enum InstFlag : std::uint16_t {
    kJoin = 1,  // more than one way leads here (a split target); bits 1-13
                // hold its number among those instructions (kJoinMask; a
                // block has fewer than 8,192 instructions)
    // On the kSplit that closes a loop over one byte instruction (x is that
    // instruction, y what follows the loop): nothing that follows can begin
    // with a byte the loop takes, so giving back an iteration can never
    // lead to a match that taking it did not. The backtracker takes the
    // longest run at once, without keeping a way back per byte.
    kGreedyRun = 0x8000,
    // On a kSplit: every way from y begins by taking the byte `arg` (none
    // matches or reaches the end of the subject first), so the backtracker
    // keeps y as a way back only at a position holding that byte.
    kGuarded = 0x4000,
};
inline constexpr std::uint16_t kJoinMask = 0x1fff;

struct Inst {
    std::uint8_t op;
    std::uint8_t arg;
    std::uint16_t x;
    std::uint16_t y;
    std::uint16_t flags;
};
static_assert(sizeof(Inst) == 8);

struct Class {
    std::uint8_t bits[32];
    bool has(unsigned char c) const { return (bits[c >> 3] >> (c & 7)) & 1; }
    void add(unsigned char c) { bits[c >> 3] = static_cast<std::uint8_t>(bits[c >> 3] | (1u << (c & 7))); }
};
static_assert(sizeof(Class) == 32);

enum Flag : std::uint8_t {
    kAnchored = 1,     // the pattern started with ^
    kFirstKnown = 2,   // every match starts with a byte of `first`
    kEndAnchored = 4,  // the pattern ended with $: every match ends at the end
};

struct Header {
    std::uint32_t magic;
    std::uint32_t size;  // bytes in the whole block
    std::uint16_t ninst;
    std::uint16_t nclass;
    std::uint16_t rev_start;   // first instruction of the reversed program
    std::uint16_t nbyteclass;  // number of byte classes
    std::uint8_t flags;
    std::uint8_t nslots;
    std::uint8_t prefix_len;        // every match starts with prefix[0..prefix_len)
    std::uint8_t need_len;          // every match contains need[0..need_len)
    std::uint8_t slot_of[kGroups];  // return value n: its first slot, or kNoSlot
    std::uint16_t njoin;            // instructions marked kJoin
    std::uint16_t nsplit;           // kSplit instructions of the forward program
    Class first;
    std::uint8_t prefix[kPrefixMax];
    // Bytes that no instruction tells apart share a class, so the DFA keeps
    // one transition per class instead of one per byte.
    std::uint8_t byteclass[256];
    // Unique to this block among the blocks compiled by this process (and,
    // being random-based, unlikely to be met in bytes from elsewhere): what
    // the DFA's state cache knows a program by, since a freed block's
    // address may be given to the next one.
    std::uint64_t id;
    std::uint8_t need[kNeedMax];
};
static_assert(sizeof(Header) == 368);
// Every join's number fits kJoinMask.
static_assert((kMaxBlock - sizeof(Header)) / sizeof(Inst) <= kJoinMask + 1u);

inline std::size_t block_size(std::size_t ninst, std::size_t nclass) {
    return sizeof(Header) + ninst * sizeof(Inst) + nclass * sizeof(Class);
}

// A checked view of a block.
struct View {
    const Header *head = nullptr;
    const Inst *inst = nullptr;
    const Class *cls = nullptr;
};

// Checks the header of the block (its magic, that its counts agree with its
// size and that the size fits in `avail` bytes and below the largest block)
// and fills `out`. Instruction fields are checked by the matchers as they
// use them, so a damaged body gives a wrong answer, never a read outside
// the block.
bool open_block(const char *block, std::size_t avail, View &out);

// Which matcher to run. Normal searches choose by size; tests and the fuzz
// target force each one to prove they agree. kDfa finds the match with the
// DFA forwards and then backwards, and its captures with one of the first
// two; kReverse, for a pattern that ended with $ (others as kDfa), scans
// backwards from the end only; kPrefilter rejects a subject lacking the
// required literal and leaves the rest to the simulation.
enum class Engine { kAuto, kBacktrack, kSimulate, kDfa, kReverse, kPrefilter };

// The DFA keeps its states between calls, per thread. Tests shrink the
// memory one DFA of the calling thread may use for states (in bytes) to
// make it empty its cache often; returns the previous bound.
std::size_t set_dfa_memory(std::size_t bytes);

bool search_with(Engine engine, const char *compiled, std::size_t avail, std::string_view subject, std::size_t *start,
                 std::size_t *end, Captures *caps);

}  // namespace orv::re::prog
