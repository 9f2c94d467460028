#pragma once
// Checking a downloaded file against the SHA-256 digest list its site publishes beside it, in
// the form sha256sum writes ("<64 hex digits>  <name>", "*" before the name for binary mode; the
// BSD form "SHA256 (<name>) = <digits>" is read too). A file is opened only when it matches.
#include <optional>
#include <string>
#include <string_view>

#include "support/MessagePair.h"

namespace vor {

// The list's file name, in the same folder of the same site as the file it vouches for.
inline constexpr std::string_view kDigestListName = "SHA256SUMS";

// The digest listed for fileName (lower-case hex); empty when the list does not name it.
std::optional<std::string> findPublishedDigest(std::string_view list, std::string_view fileName);

// The file's digest, read a block at a time; empty with the reason in why when it cannot be read.
std::optional<std::string> sha256OfFile(const std::string& path, std::string* why = nullptr);

enum class DigestVerdict { Match, Mismatch, NotListed, Unreadable };

struct DigestCheck {
  DigestVerdict verdict = DigestVerdict::Unreadable;
  std::string expected;  // from the list
  std::string actual;    // of the file
  std::string why;       // why the file could not be read
};

DigestCheck checkPublishedDigest(const std::string& path, std::string_view list,
                                 std::string_view fileName);

// What the user is told when a check fails (the file has been deleted by then).
OwnedMessage digestFailureText(const DigestCheck& check, std::string_view path);

}  // namespace vor
