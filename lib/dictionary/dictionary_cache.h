// DictionaryCache (module 16): per session, the Structures that have been
// described to the RFC library with RfcInstallStructure, each with its type
// handle, so that every structure is read from R/3 and installed at most
// once per logon.
//
// The cache is the session's dictionaryCache list, newest first. It starts
// at every logon with two built-in row layouts for the logon's R/3 release:
// RFC_FIELDS (the FIELDS rows of RFC_GET_STRUCTURE_DEFINITION) and, at the
// head, RFC_FUNINT (the PARAMS rows of RFC_GET_FUNCTION_INTERFACE). Every
// other structure is read with RFC_GET_STRUCTURE_DEFINITION the first time
// it is asked for.
//
// Owns (through the session): every Structure in the cache. Parameters and
// tables only point to them, so none may be used after a new logon on the
// session or after SessionDestroy. A Structure handed to DictionaryCacheAdd
// belongs to the cache once the result is 1.
#ifndef VORTEL_DICTIONARY_DICTIONARY_CACHE_H
#define VORTEL_DICTIONARY_DICTIONARY_CACHE_H

#include "core/rfc_binding.h"
#include "function/structure.h"

#include <cstdint>

struct Session;

// Releases one cached structure (StructureDestroy has this shape).
typedef void (*DictionaryCacheRelease)(Structure *structure);

// Result of DictionaryCacheInstall when the RFC library refuses a structure.
constexpr RfcTypeHandle kDictionaryCacheInstallRefused = 0xFFFF;

// Replaces the session's cache by a new one holding the built-in layouts of the
// logon's release (release 3: RFC_FIELDS 40 bytes, RFC_FUNINT 168; other
// releases: 80 and 208). 1, or 0: kErrorDictionaryCacheArgument for a null
// session or when the cache or a built-in layout cannot be built (the cache
// then holds what was built); kErrorDictionaryCacheNotConnected when the
// session is not connected, or its release cannot be read (the cache is then
// empty: no layout is guessed).
int DictionaryCacheInit(Session *session);

// Releases every cached structure with release (none when release is null) and
// leaves the session without cache. 1 when a cache was destroyed, 0 when there
// was none; 0 after recording kErrorDictionaryCacheArgument for a null session.
int DictionaryCacheDestroy(Session *session, DictionaryCacheRelease release);

// Installs structure and puts it at the head of the cache. With checkFirst 1 it
// first asks DictionaryCacheGet for the structure's name (which may read it
// from R/3) and adds nothing when that finds one. 1 when added, else 0:
// kErrorDictionaryCacheArgument for a null session, a session without cache, a
// null structure, a structure without name, or a list node that cannot be had
// (the structure then stays the caller's).
int DictionaryCacheAdd(Session *session, Structure *structure, int checkFirst);

// The cached structure of that name (case ignored), or else the one read now
// from R/3, installed and cached. Null, with the cache unchanged:
//   kErrorDictionaryCacheArgument: a null session or name, no cache, an empty
//       name, a name longer than TABNAME holds on the logon's release (10 on
//       release 3, 30 otherwise: a cut name would name another structure), no
//       RFC_FIELDS in the cache (nothing is asked of R/3), or something could
//       not be allocated;
//   kErrorDictionaryCacheRemote: the call of RFC_GET_STRUCTURE_DEFINITION
//       failed (the session's message says why);
//   kErrorDictionaryCacheNotConnected: the logon's release cannot be read (the
//       connection is gone).
// A structure that the RFC library refused to install is still cached, with
// type handle 0.
Structure *DictionaryCacheGet(Session *session, const char *name);

// The cached structure of that name (case ignored), or null without a code.
// Never asks R/3. kErrorDictionaryCacheArgument for a null session or name.
Structure *DictionaryCacheFind(Session *session, const char *name);

// Describes structure to the RFC library (its elements' names, types, lengths
// and decimals, in order; the library lays out the offsets itself) and stores
// the handle in its typeHandle. The handle; 0 after recording
// kErrorDictionaryCacheArgument for a null structure or when the description
// cannot be allocated; kDictionaryCacheInstallRefused after recording
// kErrorDictionaryCacheRemote when the library refuses it (typeHandle is then
// left as it was).
RfcTypeHandle DictionaryCacheInstall(Structure *structure);

// The RFC type code of an ABAP type letter as RFC_GET_STRUCTURE_DEFINITION
// reports it in EXID, by its first character in either case: C 0, D 1, P 2,
// T 3, N 6, F 7, I 8, S 9, B 10; empty (or null) 0; anything else 4.
uint32_t DictionaryCacheTypeFromExid(const char *exid);

#endif
