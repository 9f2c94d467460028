/*
 * Gathers what is known of the chip and the session into a report context and logs the lines the
 * report makes of it.
 */
#include "engine/OptionReportStep.h"

#include "options/OptionReport.h"

namespace vor {

void reportOptions(SessionContext& ctx, OptionReportSource source) {
  const TargetInfo& t = ctx.target;
  ReportContext rc;
  rc.modelName = t.modelName;
  rc.firmware = {t.firmwareVersion, t.firmwareLetter, t.firmwareThird};
  rc.handshakeBaud = ctx.settings.minBaud;
  rc.clockHz = t.clockHz;
  rc.chipId = t.chipId;
  rc.trimmed = t.frequencyAdjusted;
  rc.userHz = ctx.settings.targetFrequencyHz;
  rc.adjustedHz = t.adjustedFrequencyHz;
  rc.trimErrorPercent = t.trimErrorPercent;
  OptionReport report(optionModelOf(ctx.model()), rc);
  // The status source reads the kept status frame; otherwise ctx.optionsSent and ctx.optionsReply
  // must have been filled in before.
  auto lines = source == OptionReportSource::Status
                   ? report.current({t.status.data(), t.statusPayloadSize})
                   : report.afterWrite(ctx.optionsSent, ctx.optionsReply);
  for (const auto& line : lines) ctx.log.log(line);
}

}  // namespace vor
