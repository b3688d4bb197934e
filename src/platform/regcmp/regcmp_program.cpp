// The check of a compiled block's header, done once per search before any
// matcher reads the block.
#include "platform/regcmp/regcmp_program.hpp"

namespace orv::re::prog {

// Leaves `out` untouched unless every check passes; on success its pointers alias `block`, which
// must outlive the view.
bool open_block(const char *block, std::size_t avail, View &out) {
    if (block == nullptr || avail < sizeof(Header)) return false;
    const Header *h = reinterpret_cast<const Header *>(block);
    if (h->magic != kMagic) return false;
    if (h->size > avail || h->size > kMaxBlock) return false;
    // With the size bound above, equality keeps both arrays inside `avail`: 10 instructions and 1
    // class need 368 + 80 + 32 = 480 bytes.
    if (h->ninst == 0 || block_size(h->ninst, h->nclass) != h->size) return false;
    if (h->nslots < 2 || h->nslots > kMaxSlots || h->nslots % 2 != 0) return false;
    if (h->prefix_len > kPrefixMax || h->need_len > kNeedMax || h->rev_start >= h->ninst) return false;
    for (std::uint8_t s : h->slot_of) {
        // Captures are read as the pair s, s + 1, so with nslots 4 only 0 and 2 pass.
        if (s != kNoSlot && (s % 2 != 0 || s + 1 >= h->nslots)) return false;
    }
    out.head = h;
    out.inst = reinterpret_cast<const Inst *>(block + sizeof(Header));
    out.cls = reinterpret_cast<const Class *>(block + sizeof(Header) + h->ninst * sizeof(Inst));
    return true;
}

}  // namespace orv::re::prog
