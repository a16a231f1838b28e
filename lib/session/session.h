// Session (module 10): one logon to an R/3 system through the RFC library.
//
// A Session holds the library's connection handle, a buffer with the text of
// the last RFC error, the system information read at logon and the dictionary
// cache of structure definitions. Every remote operation of the access library
// takes the Session and uses its handle.
//
// Owns: its name, its systemInfo buffer, its dictionary cache (and every
// Structure in it) and its connection, which SessionDestroy closes. The caller
// owns the Session (release it with SessionDestroy) and the connection string
// it hands to SessionOpen.
//
// Being connected is never stored: SessionIsConnected asks R/3 with RFCPING
// each time, so a session whose partner is gone counts as not connected.
#ifndef VORTEL_SESSION_SESSION_H
#define VORTEL_SESSION_SESSION_H

#include "core/linked_list.h"
#include "core/rfc_binding.h"

#include <cstddef>
#include <cstdint>

// Bytes of Session::message, terminator included. Every text put there (an
// error record's key and message, an exception text) is cut to 511
// characters and a terminator.
constexpr size_t kSessionMessageSize = 512;

// Bytes of the RFCSI_EXPORT record that RFC_SYSTEM_INFO returns.
constexpr size_t kSessionSystemInfoSize = 200;

// Offset of the four release characters in RFCSI_EXPORT (major digit, minor
// digit, release letter, one more not interpreted).
constexpr size_t kSessionReleaseOffset = 111;

// Offset of the four digits of the system's SAP code page (RFCCHARTYP) in
// RFCSI_EXPORT.
constexpr size_t kSessionCodePageOffset = 3;

struct Session {
  RfcHandle rfcHandle;                // 0 while no connection is open
  char *name;                         // stored only
  char message[kSessionMessageSize];  // last RFC error or exception text
  char *systemInfo;                   // kSessionSystemInfoSize bytes of RFCSI_EXPORT
  LinkedList *dictionaryCache;        // Structure records; null before the first logon
};

// A new session named name (copied), or "SESSION:" and the current calendar
// time in ten zero-padded digits when name is null. Null after recording
// kErrorSessionCreate (no record) or kErrorSessionAlloc (no name copy or
// systemInfo buffer; the half-built session is released, which records
// kErrorAllocatorNullFree last).
Session *SessionCreate(const char *name);

// Closes the connection (SessionClose) when it has a handle, releases the
// dictionary cache, the name, systemInfo and the record. Null: records kErrorSessionArgument.
void SessionDestroy(Session *session);

// Logs on with connectionString, a writable terminated text the caller owns. A
// PASSWDX=<scrambled value> entry is rewritten in place to PASSWD= and the
// plain password followed by blanks (the text keeps its length), and the caller
// sees the rewritten text afterwards. A connection the session holds is closed
// first. A
// logon ends by setting up the dictionary cache for the release
// (DictionaryCacheInit; the logon stands even when that fails). Returns 0 on
// success and 1 on failure (the reverse of the library's usual sense); on
// failure message holds the RFC library's key text, a line feed and its message
// text. Codes: kErrorSessionArgument for a null argument (message unchanged) or
// a PASSWDX entry that is not a valid scrambled password (no value, odd digit
// count, a non-hexadecimal character, a pair 00, more than 32 password
// characters, a password with a blank or a tab or a leading double quote, which
// the text cannot carry as a plain value; the string is left as it was and
// message names PASSWDX without showing the value); kErrorSessionRemote when
// R/3 refuses the logon or RFC_SYSTEM_INFO fails.
int SessionOpen(Session *session, char *connectionString);

// The rewrite SessionOpen begins with, alone: the PASSWDX entry (an entry of
// its own, never the letters inside another entry's value) becomes PASSWD=
// and the password. 1 when there was nothing to rewrite or it is done; 0 with
// session's message set and connectionString unchanged when the entry is not
// a valid scrambled password (no code recorded here).
int SessionRewritePasswdx(Session *session, char *connectionString);

// Closes the RFC library's handle, if any, without a connection check first:
// a partner that no longer answers, or a call whose reply was never read,
// holds the handle all the same. The library logs off over a connection that
// still stands. Then clears rfcHandle. 1, or 0 after recording kErrorSessionArgument for a null session.
int SessionClose(Session *session);

// 1 when the session has a handle and R/3 answers RFCPING, else 0. Clears
// message first; an exception text of the ping is left there. Records no
// code for a failed check; kErrorSessionArgument for a null session.
int SessionIsConnected(Session *session);

// SessionIsConnected without the handle test: a session with handle 0 is
// pinged with handle 0 and the RFC library's answer decides.
int SessionPing(Session *session);

// Calls RFCPING on handle. The RFC library's result: 0 when R/3 answered,
// 1 when the call could not be sent, else RfcReceive's result. For an
// exception (2 or 3) its text is copied into exceptionText, which holds
// kSessionMessageSize bytes (or is null: not copied), cut to fit.
int SessionPingRemote(RfcHandle handle, char *exceptionText);

// Calls RFC_SYSTEM_INFO on handle and receives its five exports into the
// caller's destinations (none may be null): three 32-bit integers, the
// kSessionSystemInfoSize bytes of RFCSI_EXPORT and one character. Result
// and exceptionText as for SessionPingRemote.
int SessionReadSystemInfo(RfcHandle handle, int32_t *currentResources, int32_t *maximalResources,
                          int32_t *recommendedDelay, char *systemInfo, char *loginComplete,
                          char *exceptionText);

// Copies the four release characters of the logon's system information into
// release (at least 5 bytes) and terminates it. 1, or 0 after recording
// kErrorSessionArgument (null session or buffer) or kErrorSessionNotConnected
// (not connected).
int SessionGetRelease(Session *session, char *release);

// The release as its major digit, minor digit and letter ("46C" gives 4, 6 and
// 'C'). 1, or 0 with SessionGetRelease's code, or kErrorSessionArgument for a
// null destination.
int SessionGetReleaseNumbers(Session *session, int16_t *major, int16_t *minor, char *letter);

// Sets message to the error record's key text, a line feed and its message
// text, cut to fit. For every operation that reports an RFC failure in the
// session (the logon, the calls of a function module).
void SessionSetErrorMessage(Session *session, const RfcErrorRecord *error);

// Counts the failure that error records as the allocator's
// (AllocatorCountFailure) when memory ran out: in the RFC library
// (kRfcKeyMemory) or in R/3 (the system exception SYSTEM_NO_ROLL), so that
// a caller telling "not found" from "no memory" by AllocatorFailures sees it.
void SessionCountMemoryFailure(const RfcErrorRecord *error);

// Copies text into a kSessionMessageSize buffer, cut to 511 characters and a
// terminator. Null text leaves an empty buffer.
void SessionCopyMessage(char *destination, const char *text);

#endif
