#include "common/pending_error.h"

namespace {

// Zero in a new process.
int pending = 0;

}  // namespace

int PendingError() { return pending; }

void SetPending(int error) {
  if (pending == 0) pending = error;
}

void ClearPending() { pending = 0; }
