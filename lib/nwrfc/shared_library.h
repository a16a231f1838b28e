// SharedLibrary: the platform's calls for a library loaded at run time
// (dlopen and dlsym on POSIX systems, LoadLibraryEx and GetProcAddress on
// Windows), the only place of the adapter that differs by platform.
//
// Owns: nothing; a library once opened stays for the rest of the process.
#ifndef VORTEL_NWRFC_SHARED_LIBRARY_H
#define VORTEL_NWRFC_SHARED_LIBRARY_H

#include <string>

// The file name of SAP's NW RFC library on this platform.
extern const char *const kSharedLibrarySdkName;

// path itself, or, when path is a folder, the SDK's file in it.
std::string SharedLibraryFileIn(const std::string &path);

// Opens the library file; null with *why set (the system's text: no such
// file, not a library of this platform, a library it needs is missing).
// The libraries beside it that it needs are found in its own folder on
// Windows, through the loader's path (LD_LIBRARY_PATH) or its own run path
// elsewhere.
void *SharedLibraryOpen(const std::string &file, std::string *why);

// The address of the exported function name; null when there is none.
void *SharedLibrarySymbol(void *library, const char *name);

#endif
