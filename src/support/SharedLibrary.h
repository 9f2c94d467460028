#pragma once
// A shared library opened when first needed rather than at every start. Libraries that only a
// few commands use (USB, the production record's databases) would otherwise be mapped and
// relocated on every start of vorisp, which for the quick commands costs more than their work.
#include <initializer_list>
#include <mutex>
#include <string>

namespace vor {

class SharedLibrary {
 public:
  // Opens soname (or the file at a path). On failure error() names the library and, when package
  // is not empty, the Debian package that has it.
  SharedLibrary(const char* soname, const char* package);
  // Never closed: the functions taken from it stay valid for the life of the process.
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Sets fn to the library's function name; a missing one leaves fn null and error() set.
  template <class Fn>
  void bind(Fn*& fn, const char* name) {
    fn = reinterpret_cast<Fn*>(symbol(name));
  }

  // Empty when the library is open and every function bound so far was found.
  const std::string& error() const { return error_; }

 private:
  void* symbol(const char* name);

  void* handle_ = nullptr;
  std::string soname_;
  std::string error_;
};

// The file in the first of folders (relative to the running program's own folder) that has it,
// as a full path; empty when none has.
std::string besideProgram(const std::string& file, std::initializer_list<const char*> folders);

// Fills table once for the whole process: bind(api) binds a fresh table and returns the
// libraries' error() (empty when everything was found); only a complete table is kept. Every
// call gives that error again. Each call site (its own bind lambda) has its own once.
template <class Api, class Bind>
bool bindOnce(Api& table, Bind bind, std::string* error = nullptr) {
  static std::once_flag once;
  static std::string failure;
  std::call_once(once, [&] {
    Api api;
    failure = bind(api);
    if (failure.empty()) table = api;
  });
  if (error != nullptr) *error = failure;
  return failure.empty();
}

}  // namespace vor
