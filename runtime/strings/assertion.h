// The assertion statement: its message is a temporary that compiled code
// pushes before the check.
#pragma once

namespace rt {

// ExcepLocalExtension / ExcepAssertion when `condition` is false, with the
// message temporary on top of the temporary stack as text; the temporary is
// released in every case.
[[gnu::noinline]] void CheckAssertion(bool condition);

}  // namespace rt
