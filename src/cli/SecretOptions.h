#pragma once
// The download's secrets and RS485 settings on the command line: --key K.k with --update-key
// and --encrypted, --password-file and --new-password-file (a file, or "-" for standard input:
// a password is never an argument, which every user could read in the process list), and
// --rs485 rx=PIN:LEVEL,tx=PIN:LEVEL with --rs485-now.
#include <optional>
#include <string>

#include "cli/CliCommon.h"
#include "engine/DownloadSettings.h"
#include "extensions/Rs485Control.h"
#include "model/ModelRecord.h"

namespace vor::cli {

struct SecretArgs {
  std::string keyPath;
  bool updateKey = false;
  bool encrypted = false;
  std::string passwordFile;
  std::string newPasswordFile;
  std::string rs485;
  bool rs485Now = false;
};

void addSecretOptions(CLI::App& command, SecretArgs& args, Language helpLanguage);

// --rs485 and --rs485-now alone: a project keeps them beside its other settings.
void addRs485Options(CLI::App& command, std::string& spec, bool& now, Language helpLanguage);

// The RS485 page the two options stand for (control at the next program on, with its pins and
// levels; RS485 download when now); nothing when neither is given. False after a message on
// stderr.
bool parseRs485Args(const std::string& spec, bool now, Language lang,
                    std::optional<Rs485Control>& out);

// Reads the key and password files into settings and applies the RS485 settings. True when
// there is nothing to do; false after a message on stderr that names no secret.
bool prepareSecrets(const SecretArgs& args, Language lang, DownloadSettings& settings);

}  // namespace vor::cli
