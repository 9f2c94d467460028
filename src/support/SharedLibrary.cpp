/*
 * Loads a library at run time and looks up its functions, keeping the first error as text.
 */
#include "support/SharedLibrary.h"

#include <dlfcn.h>

namespace vor {

SharedLibrary::SharedLibrary(const char* soname, const char* package) : soname_(soname) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = soname_ + " could not be loaded (" + (why ? why : "not found") +
             "; it comes with the Debian package " + package + ")";
  }
}

void* SharedLibrary::symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* found = ::dlsym(handle_, name);
  // A later missing function does not replace the first one reported.
  if (found == nullptr && error_.empty()) error_ = soname_ + " lacks the function " + name;
  return found;
}

}  // namespace vor
