// vorisp key new OUT.k: a new user key from the system's random source, written for its owner
// only. vorisp key encode --key K.k IN -o OUT.bin: a code file encrypted with a key (a HEX file
// as its binary image), for downloads with --encrypted.
#include <sys/stat.h>

#include <iostream>
#include <memory>

#include "cli/CliCommon.h"
#include "extensions/KeyFiles.h"
#include "support/AtomicFile.h"
#include "support/Format.h"

namespace vor::cli {

namespace {

namespace texts {
constexpr MessagePair kKeyWritten{"New user key written to %s", "新的用户密钥已写入 %s"};
constexpr MessagePair kExists{
    "%s exists; a key there may be in chips already (--force replaces it)",
    "%s 已存在; 其中的密钥可能已写入芯片 (--force 可替换)"};
constexpr MessagePair kNoRandom{"the system's random source failed; no key was made",
                                "系统随机数源失败; 未生成密钥"};
constexpr MessagePair kNotAKey{"%s: not a key file (exactly the 256 bytes of a key)",
                               "%s: 不是密钥文件 (必须正好是 256 字节的密钥)"};
constexpr MessagePair kNeedsKey{"key encode needs --key K.k (or --internal)",
                                "key encode 需要 --key K.k (或 --internal)"};
// encode() passes the input path, the size_t count and the output path for either language, so
// both texts must keep the order %s, %zu, %s. The count is that of the encrypted bytes, not of the
// source.
constexpr MessagePair kEncoded{"Encrypted %s (%zu bytes) into %s", "已加密 %s (%zu 字节) 到 %s"};
}  // namespace texts

// One object serves both subcommands: out and force belong to "new", the other fields to "encode".
struct KeyArgs {
  std::string out;
  bool force = false;
  std::string key, in, encodedOut;
  bool internal = false;
};

bool exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow symbolic links, so a link counts as existing even when its target is
  // gone. Any error from it counts as not existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// The existence test comes first, so a refused path costs no random data and leaves the old key as
// it was. That refusal is kExitBadInput; a failing random source or write is kExitFailed.
int newKey(const KeyArgs& a, Language lang, bool quiet) {
  if (!a.force && exists(a.out)) {
    std::cerr << "vorisp: " << formatPrintf(texts::kExists.in(lang), a.out.c_str()) << "\n";
    return kExitBadInput;
  }
  std::optional<UserKey> key = createUserKey();
  // Without a key nothing is written, so with --force the file already there stays untouched.
  if (!key) {
    std::cerr << "vorisp: " << texts::kNoRandom.in(lang) << "\n";
    return kExitFailed;
  }
  std::string why;
  if (!saveKeyFile(a.out, *key, &why)) {
    std::cerr << "vorisp: " << saveFileFailed(a.out).in(lang) << "  " << why << "\n";
    return kExitFailed;
  }
  if (!quiet) std::cout << formatPrintf(texts::kKeyWritten.in(lang), a.out.c_str()) << "\n";
  return kExitSuccess;
}

// Key and source are both read before the output path is touched, so a bad key file or an
// unreadable source leaves an earlier output in place. Unlike newKey, there is no existence test:
// a file already at -o does not stop the command.
int encode(const KeyArgs& a, Language lang, bool quiet) {
  if (a.key.empty() && !a.internal) {
    std::cerr << "vorisp: " << texts::kNeedsKey.in(lang) << "\n";
    return kExitBadInput;
  }
  UserKey key;
  // --internal wins when both are given: the file named by --key is then not read, so a wrong path
  // there goes unnoticed.
  if (!a.internal) {
    std::optional<UserKey> loaded = loadKeyFile(a.key);
    if (!loaded) {
      std::cerr << "vorisp: " << formatPrintf(texts::kNotAKey.in(lang), a.key.c_str()) << "\n";
      return kExitBadInput;
    }
    key = *loaded;
  }
  std::string why;
  std::optional<std::vector<uint8_t>> plain = readSourceFile(a.in, &why);
  if (!plain) {
    std::cerr << "vorisp: " << a.in << ": " << kFileOpenFailed.in(lang) << "  " << why << "\n";
    return kExitBadInput;
  }
  // The whole result is built in memory and handed over in one write, so the source is no longer
  // needed by then and IN and -o may name the same file.
  std::vector<uint8_t> out =
      encodeBytes(a.internal ? EncodeMode::Internal : EncodeMode::UserKey, key, *plain);
  AtomicWriteError failed;
  if (!atomicWriteFile(a.encodedOut, out, &failed)) {
    std::cerr << "vorisp: " << saveFileFailed(a.encodedOut).in(lang) << "  " << failed.message
              << "\n";
    return kExitFailed;
  }
  if (!quiet)
    std::cout << formatPrintf(texts::kEncoded.in(lang), a.in.c_str(), out.size(),
                              a.encodedOut.c_str())
              << "\n";
  return kExitSuccess;
}

}  // namespace

// Both subcommands capture the same args object, which lives as long as their callbacks do.
void registerKeyCommand(CLI::App& app, CommandContext& ctx) {
  auto args = std::make_shared<KeyArgs>();
  CLI::App* cmd = app.add_subcommand(
      "key", ctx.help({"Make user keys and encrypt code files for encrypted downloads",
                       "生成用户密钥, 加密代码文件 (用于加密下载)"}));
  // Exactly one of "new" and "encode" must follow; "key" alone is a parse error, so this level
  // needs no callback of its own.
  cmd->require_subcommand(1);
  CLI::App* make = cmd->add_subcommand(
      "new", ctx.help({"Write a new random user key (256 bytes, readable by you only)",
                       "生成新的随机用户密钥 (256 字节, 仅本人可读)"}));
  make->add_option("OUT", args->out,
                   ctx.help({"The key file to write (.k)", "要写入的密钥文件 (.k)"}))
      ->required();
  make->add_flag("--force", args->force,
                 ctx.help({"Replace an existing file", "替换已存在的文件"}));
  make->callback(
      [args, &ctx] { ctx.exitStatus = newKey(*args, ctx.global.language(), ctx.global.quiet); });

  CLI::App* enc =
      cmd->add_subcommand("encode", ctx.help({"Encrypt a HEX or binary code file with a user key",
                                              "使用用户密钥加密 HEX 或二进制代码文件"}));
  // Not marked required, because --internal can take its place; encode() tests for the pair and
  // prints its own message.
  enc->add_option("--key", args->key, ctx.help({"The user key file (.k)", "用户密钥文件 (.k)"}));
  enc->add_flag("--internal", args->internal,
                ctx.help({"Encrypt with the tool's own fixed wrapping instead of a user key (the "
                          "form the tool's firmware images take)",
                          "使用工具内部的固定加密而非用户密钥 (内部)"}));
  enc->add_option("IN", args->in, ctx.help({"The plain code file", "源文件 (未加密)"}))->required();
  enc->add_option("-o,--output", args->encodedOut,
                  ctx.help({"The encrypted file to write (.bin)", "要写入的加密文件 (.bin)"}))
      ->required();
  // The callback hangs on the nested command, so it runs only when "encode" was the one given.
  enc->callback(
      [args, &ctx] { ctx.exitStatus = encode(*args, ctx.global.language(), ctx.global.quiet); });
}

}  // namespace vor::cli
