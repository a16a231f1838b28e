// ProcessGuard: what a command that holds a password, or writes files that
// must stay whole, sets up for its process at start.
//
// Owns: nothing; both settings last until the process ends.
#ifndef VORTEL_CORE_PROCESS_GUARD_H
#define VORTEL_CORE_PROCESS_GUARD_H

// No core dump and no other process of the user looking into this one's
// memory: a password held for the logon must not end up in a file.
void ProcessGuardSecrets(void);

// A write beyond the process's file size limit fails with an error instead
// of ending the process by a signal, so that the command reports the failed
// write and an older file stays as it was.
void ProcessGuardSizeLimit(void);

#endif
