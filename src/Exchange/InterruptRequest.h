// A termination signal held while a configuration write, a commit or a firmware transfer runs: the front end's
// handler sets it, and the operation stops at its next safe point (before the commit, before a new image
// replaces the running one) instead of where the signal happened to fall.
#pragma once

namespace Corvane::InterruptRequest {

// Async-signal-safe.
void set();
void clear();
bool pending();

} // namespace Corvane::InterruptRequest
