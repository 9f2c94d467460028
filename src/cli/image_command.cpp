// vorisp image FILE [-m MODEL] [-o OUT.bin]: the code image a file gives, with the length and
// checksum exactly as the window's "Code-Size" and "Checksum" fields show them.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/CliCommon.h"
#include "cli/TerminalSinks.h"
#include "image/HexFile.h"
#include "image/ImageLoader.h"
#include "image/ImageTexts.h"
#include "image/ModelLimits.h"
#include "model/ModelTable.h"
#include "support/Json.h"

namespace vor::cli {

namespace {

struct ImageOptions {
  std::string file;
  std::string model;
  std::string output;
  std::string fill = "FF";
  bool largerSize = false;
};

int run(const ImageOptions& o, const CommandContext& ctx) {
  const Language lang = ctx.global.language();
  const bool json = ctx.global.json;
  const uint8_t fill = o.fill == "00" ? 0x00 : 0xFF;

  ImageBuffers buffers;
  LoadResult result;
  bool hex = false;
  bool damaged = false;
  if (o.model.empty()) {
    // No model: the whole image, as large as the file makes it.
    FileImage file = readImageFile(o.file, fill);
    if (!file.ok) {
      result.messages.push_back({MessageKind::Error, openFailedMessage(o.file), file.error});
    } else {
      if (file.damaged) {
        result.messages.push_back(
            {MessageKind::Log,
             {std::string(image_texts::kHexDamaged.en), std::string(image_texts::kHexDamaged.zh)},
             {}});
      }
      if (file.clipped) std::cerr << "vorisp: HEX data at or above 16 MB is ignored\n";
      buffers.code.bytes = std::move(file.bytes);
      result.loaded = true;
    }
    hex = file.hex;
    damaged = file.damaged;
  } else {
    const ModelTable& table = ModelTable::shipped();
    const ModelRecord* model = table.findByName(o.model);
    if (model == nullptr) {
      std::cerr << "vorisp: unknown model \"" << o.model
                << "\" (vorisp models TEXT lists the models whose names contain TEXT)\n";
      return kExitBadInput;
    }
    AreaLimits limits = areaLimitsFor(*model, o.largerSize ? 1 : 0);
    result = loadDownloadFiles(buffers, DownloadFiles{o.file, 0, {}, 0}, limits, fill);
    hex = IsHexFile(o.file);
    for (const ImageMessage& m : result.messages) damaged = damaged || m.kind == MessageKind::Log;
  }
  printImageMessages(result.messages, lang, json);
  if (!result.loaded) return kExitBadInput;

  const std::string size = formatSizeValue(buffers.code.length());
  const std::string sum = formatChecksumValue(byteSum(buffers.code.bytes));
  const bool eeprom = !buffers.eeprom.empty();
  if (json) {
    JsonObject out;
    out.add("file", o.file).add("hex", hex).add("damaged", damaged);
    out.add("length", static_cast<long long>(buffers.code.length()));
    out.add("codeSize", size).add("checksum", sum);
    if (eeprom) {
      JsonObject data;
      data.add("length", static_cast<long long>(buffers.eeprom.length()));
      data.add("dataSize", formatSizeValue(buffers.eeprom.length()));
      data.add("checksum", formatChecksumValue(byteSum(buffers.eeprom.bytes)));
      out.addObject("eeprom", data);
    }
    std::cout << out.str() << "\n";
  } else {
    std::cout << image_texts::kCodeSizeLabel.in(lang) << ": " << size << "\n"
              << image_texts::kChecksumLabel.in(lang) << ": " << sum << "\n";
    if (eeprom) {
      std::cout << image_texts::kDataSizeLabel.in(lang) << ": "
                << formatSizeValue(buffers.eeprom.length()) << "\n"
                << image_texts::kChecksumLabel.in(lang) << ": "
                << formatChecksumValue(byteSum(buffers.eeprom.bytes)) << "\n";
    }
  }

  if (!o.output.empty()) {
    if (auto failed = SaveBuffer(o.output, buffers.code.bytes)) {
      printImageMessages({*failed}, lang, json);
      return kExitFailed;
    }
  }
  return kExitSuccess;
}

}  // namespace

void registerImageCommand(CLI::App& app, CommandContext& ctx) {
  auto options = std::make_shared<ImageOptions>();
  CLI::App* cmd = app.add_subcommand(
      "image", "Show the code image of a HEX or binary file: Code-Size and Checksum");
  cmd->add_option("FILE", options->file, "Intel HEX or binary code file")->required();
  cmd->add_option("-m,--model", options->model,
                  "Load it into this model's code area, as the window would");
  cmd->add_option("-o,--output", options->output, "Write the image as a binary file");
  cmd->add_option("--fill", options->fill, "Value of unused bytes: FF or 00")
      ->check(CLI::IsMember({"FF", "ff", "00"}))
      ->capture_default_str();
  cmd->add_flag("--larger-size", options->largerSize,
                "With -m: the size-choice list on its larger entry (newer boot loaders)");
  cmd->callback([options, &ctx] { ctx.exitStatus = run(*options, ctx); });
}

}  // namespace vor::cli
