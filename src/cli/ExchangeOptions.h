#pragma once
// Before the handshake on the command line: --exchange (read data from the user's running
// firmware into the image), --self-define (the command that makes the firmware jump into its
// boot loader) and --reset (boot entry by the port's modem lines). Each replaces what a project
// brought.
#include <optional>
#include <string>

#include "cli/CliCommon.h"
#include "engine/DownloadSettings.h"
#include "engine/ResetSequence.h"
#include "engine/UserExchange.h"
#include "model/ModelRecord.h"

namespace vor::cli {

struct ExchangeArgs {
  std::string exchange;
  std::string selfDefine;
  std::string reset;
};

void addExchangeOptions(CLI::App& command, ExchangeArgs& args, Language helpLanguage);

// What the arguments give, in the form a project keeps: the exchange as the User-Face page holds
// it, the self-define command (without a reset sequence) and the reset sequence.
struct ExchangeInputs {
  std::optional<UserExchange> exchange;
  std::optional<SelfDefineCommand> selfDefine;
  std::optional<ResetSequence> reset;
};

// Checks the arguments against the model. False after a message on stderr.
bool parseExchangeArgs(const ExchangeArgs& args, const ModelRecord& model, Language lang,
                       ExchangeInputs& out);

// Checks the arguments against the model and sets them in settings. False after a message on
// stderr.
bool prepareExchange(const ExchangeArgs& args, const ModelRecord& model, Language lang,
                     DownloadSettings& settings);

}  // namespace vor::cli
