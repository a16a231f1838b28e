// Version: what every command says for --version: the project's version,
// set once by CMake's project(), and the RFC backend the build links.
//
// Owns: nothing; the texts are constants of the build.
#ifndef VORTEL_VERSION_VERSION_H
#define VORTEL_VERSION_VERSION_H

#include <cstdio>

// The project's version, "MAJOR.MINOR.PATCH".
const char *VersionNumber(void);

// The RFC backend as this build knows it: "classic stand-in", "classic
// (<library>)", "nwrfc stand-in" or "nwrfc (SAP NW RFC SDK)". A backend
// that learns more at run time (a library's own version) says it here.
const char *VersionRfcBackend(void);

// Writes "<command> <version>" and "RFC backend: <backend>", a line each,
// to out and flushes it: 1 when all was written, else 0.
int VersionWrite(std::FILE *out, const char *command);

#endif
