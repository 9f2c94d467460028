#include "support/SharedLibrary.h"

#include <dlfcn.h>

#include <filesystem>

namespace vor {

SharedLibrary::SharedLibrary(const char* soname, const char* package) : soname_(soname) {
  handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = soname_ + " could not be loaded (" + (why ? why : "not found") +
             (*package ? std::string("; it comes with the Debian package ") + package : "") + ")";
  }
}

void* SharedLibrary::symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* found = ::dlsym(handle_, name);
  // A later missing function does not replace the first one reported.
  if (found == nullptr && error_.empty()) error_ = soname_ + " lacks the function " + name;
  return found;
}

std::string besideProgram(const std::string& file, std::initializer_list<const char*> folders) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  for (const char* folder : folders) {
    const fs::path candidate = program.parent_path() / folder / file;
    if (fs::is_regular_file(candidate, error)) return fs::weakly_canonical(candidate, error);
  }
  return {};
}

}  // namespace vor
