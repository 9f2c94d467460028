/*
 * Turns the key, password, encryption and RS485 options into download settings. The add functions
 * only bind options to arguments; the rules between options are checked later, in prepareSecrets
 * and parseRs485Args. Each check that fails prints one message on stderr and returns false, and
 * the caller should then drop the settings, as earlier steps may already have changed them.
 */
#include "cli/SecretOptions.h"

#include <iostream>
#include <optional>

#include "extensions/KeyFiles.h"
#include "extensions/PasswordFiles.h"
#include "extensions/Rs485Pins.h"
#include "support/Format.h"

namespace vor::cli {

namespace {

constexpr MessagePair kKeyUnreadable{
    "%s: not a key file (it must hold exactly the 256 bytes of a key); nothing was downloaded",
    "%s: 不是密钥文件 (必须正好是 256 字节的密钥); 未下载任何内容"};
constexpr MessagePair kUpdateNeedsKey{"--update-key needs --key K.k",
                                      "--update-key 需要 --key K.k"};
constexpr MessagePair kPasswordRefused{"%s: %s; nothing was downloaded", "%s: %s; 未下载任何内容"};
constexpr MessagePair kBothFromStdin{
    "only one of --password-file and --new-password-file can read standard input (-)",
    "--password-file 和 --new-password-file 只能有一个读取标准输入 (-)"};
constexpr MessagePair kRs485NowNeedsPins{"--rs485-now needs --rs485 rx=PIN:LEVEL,tx=PIN:LEVEL",
                                         "--rs485-now 需要 --rs485 rx=引脚:电平,tx=引脚:电平"};

// A password file by the rule every front end shares (extensions/PasswordFiles).
bool readPassword(const std::string& path, Language lang, std::string& out) {
  // out is assigned only after a successful read, so a refused file leaves the former password in
  // place.
  PasswordRead read = readPasswordFile(path, PasswordSources::FilesAndPipes);
  if (!read) {
    const char* name = path == "-" ? "(standard input)" : path.c_str();
    std::cerr << "vorisp: "
              << formatPrintf(kPasswordRefused.in(lang), name, read.why.in(lang).c_str()) << "\n";
    return false;
  }
  out = std::move(*read.password);
  return true;
}

}  // namespace

void addSecretOptions(CLI::App& cmd, SecretArgs& args, Language lang) {
  // Picks the language and makes a std::string of the text, which is what CLI11 takes as a
  // description.
  auto help = [lang](const MessagePair& m) { return std::string(m.in(lang)); };
  cmd.add_option("--key", args.keyPath,
                 help({"The user key file (.k, 256 bytes) for --update-key",
                       "用户密钥文件 (.k, 256 字节), 供 --update-key 使用"}));
  cmd.add_flag(
      "--update-key", args.updateKey,
      help({"Write the user key to the chip before the code", "下载用户代码前先更新用户密钥"}));
  cmd.add_flag("--encrypted", args.encrypted,
               help({"The code file is encrypted: the chip decrypts it with its user key",
                     "本次下载的代码为加密代码: 芯片用其内部的用户密钥解密"}));
  cmd.add_option("--password-file", args.passwordFile,
                 help({"The chip's current download password, from a file (- : standard "
                       "input); the chip keeps it unless --new-password-file is given",
                       "芯片当前的下载口令, 从文件读取 (- : 标准输入); 若未给出 "
                       "--new-password-file, 芯片保留此口令"}));
  cmd.add_option("--new-password-file", args.newPasswordFile,
                 help({"The password the chip requires from the next download on, from a file "
                       "(- : standard input); an empty file removes it",
                       "下次下载时芯片要求的口令, 从文件读取 (- : 标准输入); 空文件表示取消口令"}));
  addRs485Options(cmd, args.rs485, args.rs485Now, lang);
}

void addRs485Options(CLI::App& cmd, std::string& spec, bool& now, Language lang) {
  auto help = [lang](const MessagePair& m) { return std::string(m.in(lang)); };
  cmd.add_option("--rs485", spec,
                 help({"RS485 control at the chip's next download: rx=PIN:low|high,tx=PIN:low|high "
                       "(e.g. rx=P3.4:low,tx=P3.5:high)",
                       "下次下载时使能目标芯片的RS485控制: rx=引脚:low|high,tx=引脚:low|high "
                       "(例如 rx=P3.4:low,tx=P3.5:high)"}));
  cmd.add_flag("--rs485-now", now,
               help({"This download itself goes through an RS485 link (pauses for the "
                     "converter to turn around)",
                     "本次使用RS485进行控制下载"}));
}

// True with an empty out means that no RS485 control was asked for; callers must test out as well
// as the result.
bool parseRs485Args(const std::string& spec, bool now, Language lang,
                    std::optional<Rs485Control>& out) {
  out.reset();
  // Has to come before the return for an empty spec, or --rs485-now on its own would be ignored
  // without a word.
  if (now && spec.empty()) {
    std::cerr << "vorisp: " << kRs485NowNeedsPins.in(lang) << "\n";
    return false;
  }
  if (spec.empty()) return true;
  OwnedMessage why;
  out = parseRs485Spec(spec, why);
  if (!out) {
    std::cerr << "vorisp: " << why.in(lang) << "\n";
    return false;
  }
  // The spec describes only the pins; whether this download itself uses the link comes from the
  // separate flag.
  out->programWithRs485 = now;
  return true;
}

// Settings whose options are absent keep their values, so what was set before the call remains in
// force.
bool prepareSecrets(const SecretArgs& args, Language lang, DownloadSettings& settings) {
  if (args.updateKey && args.keyPath.empty()) {
    std::cerr << "vorisp: " << kUpdateNeedsKey.in(lang) << "\n";
    return false;
  }
  if (!args.keyPath.empty()) {
    // The file is loaded even without --update-key, so a bad key file stops the command in either
    // case.
    std::optional<UserKey> key = loadKeyFile(args.keyPath);
    if (!key) {
      std::cerr << "vorisp: " << formatPrintf(kKeyUnreadable.in(lang), args.keyPath.c_str())
                << "\n";
      return false;
    }
    settings.userKey = key->k;
    // Assigned, not just switched on: --key without --update-key hands over the key but turns
    // writing it off.
    settings.writeUserKey = args.updateKey;
  }
  if (args.encrypted) settings.encryptedCode = true;

  // Standard input can be read to its end only once, so the second password would find nothing
  // left.
  if (args.passwordFile == "-" && args.newPasswordFile == "-") {
    std::cerr << "vorisp: " << kBothFromStdin.in(lang) << "\n";
    return false;
  }
  // The order matters: the current password is first copied to newPassword, then
  // --new-password-file may replace it. With only --password-file both settings are equal; with
  // only --new-password-file, downloadPassword is untouched.
  if (!args.passwordFile.empty()) {
    if (!readPassword(args.passwordFile, lang, settings.downloadPassword)) return false;
    settings.newPassword = settings.downloadPassword;  // the chip keeps its password
  }
  if (!args.newPasswordFile.empty() &&
      !readPassword(args.newPasswordFile, lang, settings.newPassword))
    return false;

  std::optional<Rs485Control> rs485;
  if (!parseRs485Args(args.rs485, args.rs485Now, lang, rs485)) return false;
  if (rs485) {
    // Two separate effects: the pins go into the chip's options, while rs485Download concerns this
    // download. For rx=P3.4:low,tx=P3.5:high without --rs485-now, the options are set and
    // rs485Download becomes false.
    applyRs485(*rs485, settings.options);
    settings.rs485Download = rs485->programWithRs485;
  }
  return true;
}

}  // namespace vor::cli
