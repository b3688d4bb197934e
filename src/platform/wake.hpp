// Waking a thread blocked on a descriptor: another thread raises a wake-up
// (an eventfd that stays readable once written), and the blocked wait on the
// descriptor returns at once, whether it began before or after the raise.
#pragma once

namespace orv {

// A new wake-up, not yet raised; -1 when none can be made.
int make_wake();
// Raises it for good: every wait on it, now and later, returns.
void raise_wake(int wake);
// True once it has been raised.
bool raised(int wake);

enum class Ready { data, woken, failed };

// Blocks until fd can be read (data, also at its end or on an error of fd)
// or wake is raised (woken; wake -1 is never raised), retrying when a signal
// interrupts the wait. A raised wake wins over data.
Ready wait_readable(int fd, int wake);

}  // namespace orv
