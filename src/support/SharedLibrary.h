#pragma once
// A shared library opened when first needed rather than at every start. Libraries that only a
// few commands use (USB, the production record's databases) would otherwise be mapped and
// relocated on every start of vorisp, which for the quick commands costs more than their work.
#include <string>

namespace vor {

class SharedLibrary {
 public:
  // Opens soname. On failure error() names the library and the Debian package that has it.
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

}  // namespace vor
