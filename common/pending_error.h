// The one pending DOS error of a run.
//
// The first failure of an operation stays pending: every later checked
// operation sees it and does nothing, until the run-time error stop
// (common/stop.h) reports it and ends the program. Depends on nothing.
#pragma once

// The pending DOS error number, 0 for none.
int PendingError();
// Leaves `error` pending unless an earlier one is (0 leaves nothing).
void SetPending(int error);
// Nothing pending, as in a new process.
void ClearPending();
