// vorisp image FILE [-m MODEL] [-o OUT.bin]: the code image a file gives, with the length and
// checksum exactly as the window's "Code-Size" and "Checksum" fields show them.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "cli/CliCommon.h"
#include "cli/SessionRunner.h"
#include "cli/TerminalSinks.h"
#include "image/HexFile.h"
#include "image/ImageLoader.h"
#include "image/ImageTexts.h"
#include "image/ModelLimits.h"
#include "model/ModelTable.h"
#include "run/MachineOutput.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

// An empty model or output means "not given", and the pair decides which of the three loading
// paths run takes.
struct ImageOptions {
  std::string file;
  std::string model;
  std::string output;
  std::string fill = "FF";
  bool largerSize = false;
};

constexpr MessagePair kDamagedLine{"the file is damaged: a HEX record fails its check",
                                   "文件已损坏: HEX 记录校验失败"};
// Printed after the file name, so both texts begin in the middle of a sentence.
constexpr MessagePair kNotHex{"is not an Intel HEX file", "不是 Intel HEX 文件"};
constexpr MessagePair kClipped{"HEX data at or above 16 MB is ignored",
                               "16 MB 及以上地址的 HEX 数据被忽略"};

// The window's display shows four digits; above 64 KB the command line shows them all.
std::string sizeText(size_t length) {
  // 65535 is the last length that fits four hex digits. 65536 takes the branch below and gives
  // 10000H.
  if (length <= 0xFFFF) return formatSizeValue(length);
  char text[24];
  std::snprintf(text, sizeof text, "%zXH", length);
  return text;
}

// A file named .hex whose first lines are no HEX records: text of another kind.
bool namedHexButNotHex(const std::string& path) {
  if (!isHexName(path)) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> head(kHexHeadBytes);
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  // Cut to the bytes really read; otherwise a file shorter than kHexHeadBytes would be judged with
  // the zero bytes that pad the vector.
  head.resize(static_cast<size_t>(in.gcount()));
  return !looksLikeHexText({reinterpret_cast<const uint8_t*>(head.data()), head.size()});
}

// Three loading paths fill the same set of results, and everything after them is shared: messages,
// refusals, the two fields and the optional output file. Messages go out before the test for a
// loaded file, so a failure is explained before the return.
int run(const ImageOptions& o, const CommandContext& ctx) {
  const Language lang = ctx.global.language();
  const bool json = ctx.global.json;
  // The option check admits FF, ff and 00, so both spellings of FF take the second branch.
  const uint8_t fill = o.fill == "00" ? 0x00 : 0xFF;

  ImageBuffers buffers;
  LoadResult result;
  bool hex = false;
  bool damaged = false;
  bool notHex = false;  // named .hex, but the first lines are no HEX records
  size_t length = 0;
  uint32_t checksum = 0;
  // buffers stays empty on this path. That is sound because no output file was asked for, and the
  // length and checksum come from the summary.
  if (o.model.empty() && o.output.empty()) {
    // Only the two fields: the image need not be kept.
    FileSummary file = summarizeImageFile(o.file, fill);
    if (!file.ok) {
      // The failure is put in the form the model path's loader uses, so one print call below
      // serves all three paths.
      result.messages.push_back({MessageKind::Error, openFailedMessage(o.file), file.error});
    } else {
      if (file.clipped) std::cerr << "vorisp: " << kClipped.in(lang) << "\n";
      length = file.length;
      checksum = file.checksum;
      result.loaded = true;
    }
    hex = file.hex;
    damaged = file.damaged;
    notHex = file.hex && !file.hexText && isHexName(o.file);
  } else if (o.model.empty()) {
    // No model: the whole image, as large as the file makes it.
    FileImage file = readImageFile(o.file, fill);
    if (!file.ok) {
      result.messages.push_back({MessageKind::Error, openFailedMessage(o.file), file.error});
    } else {
      if (file.clipped) std::cerr << "vorisp: " << kClipped.in(lang) << "\n";
      // Must come before the next statement, which moves the bytes out of file and would leave
      // nothing to sum.
      checksum = imageChecksum(file);
      buffers.code.bytes = std::move(file.bytes);
      length = buffers.code.length();
      result.loaded = true;
    }
    hex = file.hex;
    damaged = file.damaged;
    notHex = file.hex && !file.hexText && isHexName(o.file);
  } else {
    const ModelTable& table = ModelTable::shipped();
    const ModelRecord* model = findModelOrSuggest(table, o.model, lang);
    if (model == nullptr) return kExitBadInput;
    // The second argument is the entry in the size-choice list: 0 by default, 1 with
    // --larger-size.
    AreaLimits limits = areaLimitsFor(*model, o.largerSize ? 1 : 0);
    result = loadDownloadFiles(buffers, DownloadFiles{o.file, 0, {}, 0}, limits, fill);
    hex = IsHexFile(o.file);
    // The loader reports damage through a path, empty when there was none, while the other two
    // paths get a flag.
    damaged = !result.damagedPath.empty();
    length = buffers.code.length();
    checksum = byteSum(buffers.code.bytes);
  }
  // The loaders' damaged-file line is Chinese in either language; the command line says it below.
  std::vector<ImageMessage> shown;
  // The line to drop is recognised by its English text in either language. The other messages keep
  // their order.
  for (const ImageMessage& m : result.messages)
    if (m.text.en != image_texts::kHexDamaged.en) shown.push_back(m);
  printImageMessages(shown, lang, json);
  if (!result.loaded) return kExitBadInput;
  // Only now: a file that did not load may be a FIFO, whose opening would wait for a writer.
  if (!o.model.empty()) notHex = hex && namedHexButNotHex(o.file);
  // Refused before the size and checksum are shown, as they would describe text read as if it were
  // code.
  if (notHex) {
    std::cerr << "vorisp: " << o.file << " " << kNotHex.in(lang) << "\n";
    return kExitBadInput;
  }

  const std::string size = sizeText(length);
  const std::string sum = formatChecksumValue(checksum);
  // Just the model path can fill the EEPROM buffer, so without -m this is false and the data
  // fields are left out.
  const bool eeprom = !buffers.eeprom.empty();
  if (json) {
    JsonObject out;
    out.add("file", o.file).add("hex", hex).add("damaged", damaged);
    // The JSON carries the length twice: here as a plain number for scripts, and as codeSize in
    // the form the text output shows.
    out.add("length", static_cast<long long>(length));
    out.add("codeSize", size).add("checksum", sum);
    if (eeprom) {
      JsonObject data;
      data.add("length", static_cast<long long>(buffers.eeprom.length()));
      data.add("dataSize", sizeText(buffers.eeprom.length()));
      data.add("checksum", formatChecksumValue(byteSum(buffers.eeprom.bytes)));
      out.addObject("eeprom", data);
    }
    run::machineOutput().resultObject(out.str(), damaged ? kExitBadInput : kExitSuccess);
  } else {
    std::cout << image_texts::kCodeSizeLabel.in(lang) << ": " << size << "\n"
              << image_texts::kChecksumLabel.in(lang) << ": " << sum << "\n";
    if (eeprom) {
      std::cout << image_texts::kDataSizeLabel.in(lang) << ": " << sizeText(buffers.eeprom.length())
                << "\n"
                << image_texts::kChecksumLabel.in(lang) << ": "
                << formatChecksumValue(byteSum(buffers.eeprom.bytes)) << "\n";
    }
  }

  // A damaged file still gets its size and checksum shown above, but it returns here, so its image
  // is not written to the output file.
  if (damaged) {
    std::cerr << "vorisp: " << o.file << ": " << kDamagedLine.in(lang) << "\n";
    return kExitBadInput;
  }
  if (!o.output.empty()) {
    // SaveBuffer hands back a message when writing failed and nothing when it worked. The code
    // bytes alone are written, not the EEPROM data. A failure gives kExitFailed, which sets it
    // apart from bad input.
    if (auto failed = SaveBuffer(o.output, buffers.code.bytes)) {
      printImageMessages({*failed}, lang, json);
      return kExitFailed;
    }
  }
  return kExitSuccess;
}

}  // namespace

// The callback's copy of the shared pointer keeps the record alive until parsing is done, as the
// options write straight into its fields.
void registerImageCommand(CLI::App& app, CommandContext& ctx) {
  auto options = std::make_shared<ImageOptions>();
  CLI::App* cmd = app.add_subcommand(
      "image", ctx.help({"Show the code image of a HEX or binary file: Code-Size and Checksum",
                         "显示 HEX 或二进制文件的代码映像: 代码长度和校验和"}));
  cmd->add_option("FILE", options->file,
                  ctx.help({"Intel HEX or binary code file", "Intel HEX 或二进制程序文件"}))
      ->required();
  cmd->add_option("-m,--model", options->model,
                  ctx.help({"Load it into this model's code area, as the window would",
                            "像窗口一样装入此型号的程序区"}));
  cmd->add_option("-o,--output", options->output,
                  ctx.help({"Write the image as a binary file", "把映像写成二进制文件"}));
  cmd->add_option("--fill", options->fill,
                  ctx.help({"Value of unused bytes: FF or 00", "未用字节的值: FF 或 00"}))
      ->check(CLI::IsMember({"FF", "ff", "00"}))
      ->capture_default_str();
  cmd->add_flag("--larger-size", options->largerSize,
                ctx.help({"With -m: the size-choice list on its larger entry (newer boot loaders)",
                          "与 -m 一起: 空间选择列表取较大的一项 (较新的引导程序)"}));
  cmd->callback([options, &ctx] { ctx.exitStatus = run(*options, ctx); });
}

}  // namespace vor::cli
