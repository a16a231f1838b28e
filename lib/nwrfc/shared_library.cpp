// SharedLibrary: dlopen / LoadLibraryEx.
#include "nwrfc/shared_library.h"

#include <sys/stat.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef _WIN32
const char *const kSharedLibrarySdkName = "sapnwrfc.dll";
#else
const char *const kSharedLibrarySdkName = "libsapnwrfc.so";
#endif

std::string SharedLibraryFileIn(const std::string &path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || (info.st_mode & S_IFMT) != S_IFDIR)
    return path;
  std::string folder = path;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
    folder += '/';
  return folder + kSharedLibrarySdkName;
}

#ifdef _WIN32

void *SharedLibraryOpen(const std::string &file, std::string *why) {
  // The SDK's DLL finds the ICU and other DLLs it needs in its own folder.
  HMODULE library = LoadLibraryExA(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library != nullptr)
    return reinterpret_cast<void *>(library);
  DWORD code = GetLastError();
  char text[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, text, sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.'))
    text[--n] = '\0';
  *why = n > 0 ? std::string(text) : "error " + std::to_string(code);
  return nullptr;
}

void *SharedLibrarySymbol(void *library, const char *name) {
  FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
  return reinterpret_cast<void *>(address);
}

#else

void *SharedLibraryOpen(const std::string &file, std::string *why) {
  // A name without a slash would be searched on the loader's path; the
  // user named a file, so it is taken as a path.
  std::string path = file.find('/') == std::string::npos ? "./" + file : file;
  void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char *error = dlerror();
    *why = error != nullptr ? error : "unknown error";
  }
  return library;
}

void *SharedLibrarySymbol(void *library, const char *name) { return dlsym(library, name); }

#endif
