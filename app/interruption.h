#pragma once
// Ctrl-C, SIGTERM and SIGHUP end varen at any moment, even while a library call runs an
// expression that never ends or waits for a lock held elsewhere: the signals are blocked
// in every thread and taken by one thread of varen's own, which gives the database client
// a short while to roll back and detach what the process holds, then exits with the
// status a shell expects (128 + the signal: 130 for Ctrl-C, 143 for SIGTERM).

// Call first in main, before anything starts a thread: threads inherit the blocked set.
void installInterruption();
