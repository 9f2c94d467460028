#pragma once
// Password files, read by one rule in every front end (the window's Open, the command line's
// --password-file and --new-password-file, project save), so that one file always gives the
// same password: a wrong one spends one of the five tries the chip allows before it locks.
//
// The rule: the bytes up to the first zero byte (a file padded with zeros holds what comes
// before them), less one line end at the very end ("\n", "\r\n" or "\r", as an editor or echo
// leaves it: a password box cannot hold one). More than 63 characters is refused, not cut: such
// a file is not the chip's password, and a cut one would be a wrong one.
//
// A save writes the text alone (no terminator, no line end) for its owner only.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "extensions/DownloadPassword.h"
#include "support/MessagePair.h"

namespace vor {

// What the rule needs to see: a 63-character password, a two-byte line end and one byte more.
constexpr size_t kPasswordFileReadLimit = kMaxPasswordLength + 3;

struct PasswordRead {
  std::optional<std::string> password;
  OwnedMessage why;  // without a password: the reason, for "PATH: REASON"

  explicit operator bool() const { return password.has_value(); }
};

// The rule on the first bytes of a file (at most kPasswordFileReadLimit of them; more are
// ignored as the reader never reads them).
PasswordRead passwordFromFileBytes(std::span<const uint8_t> bytes);

enum class PasswordSources {
  // The window's file dialog: a pipe picked there must not hold the window.
  RegularFiles,
  // The command line: also a pipe (/dev/stdin, <(command)) and "-" for standard input, each
  // read until its writer closes it. A pipe that gives no byte at all is refused (its writer
  // may not be there yet): an empty password comes only from a file.
  FilesAndPipes,
};
PasswordRead readPasswordFile(const std::string& path,
                              PasswordSources sources = PasswordSources::RegularFiles);

bool savePasswordFile(const std::string& path, const std::string& password,
                      std::string* why = nullptr);

}  // namespace vor
