#include "run/PortsRun.h"

#include <glob.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "support/Format.h"

namespace vor::run {

namespace {

constexpr MessagePair kNoMatch{"--ports %s matches no port", "--ports %s 没有匹配的端口"};
constexpr MessagePair kTwice{"port %s is named twice", "端口 %s 重复"};
constexpr MessagePair kTooMany{"at most %d ports at once", "最多同时 %d 个端口"};

}  // namespace

std::vector<std::string> gangPorts(const std::vector<std::string>& ports, const std::string& glob,
                                   Language lang) {
  std::vector<std::string> all = ports;
  if (!glob.empty()) {
    const std::string pattern = glob.find('/') == std::string::npos ? "/dev/" + glob : glob;
    glob_t found{};
    if (::glob(pattern.c_str(), 0, nullptr, &found) != 0 || found.gl_pathc == 0) {
      std::cerr << "vorisp: " << formatPrintf(kNoMatch.in(lang), glob.c_str()) << "\n";
      globfree(&found);
      return {};
    }
    for (size_t i = 0; i < found.gl_pathc; ++i) all.push_back(found.gl_pathv[i]);
    globfree(&found);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    if (std::find(all.begin(), all.begin() + static_cast<long>(i), all[i]) !=
        all.begin() + static_cast<long>(i)) {
      std::cerr << "vorisp: " << formatPrintf(kTwice.in(lang), all[i].c_str()) << "\n";
      return {};
    }
  }
  if (all.size() > kMaxPorts) {
    std::cerr << "vorisp: " << formatPrintf(kTooMany.in(lang), static_cast<int>(kMaxPorts)) << "\n";
    return {};
  }
  return all;
}

std::vector<PortOutcome> PortsRun::run(const std::vector<PortJob>& jobs, const ModelTable& table,
                                       bool repeat, int delayChoice,
                                       const PortSinksFactory& makeSinks, const RunRules& given,
                                       Clock& clock) {
  // A count is the gang's: every port counts into one total.
  RunRules rules = given;
  if (rules.count > 0 && !rules.goodChips) rules.goodChips = std::make_shared<std::atomic<int>>(0);
  stopping_.store(false);
  std::vector<PortOutcome> outcomes(std::min(jobs.size(), kMaxPorts));
  std::vector<std::thread> threads;
  for (size_t i = 0; i < outcomes.size(); ++i) {
    threads.emplace_back([&, i] {
      std::unique_ptr<PortSinks> sinks = makeSinks(i);
      PortFrontEnd frontEnd = sinks->frontEnd();
      auto next = frontEnd.beforeNext;
      frontEnd.beforeNext = [this, next](DownloadSession& session) {
        return !stopping_.load() && (!next || next(session));
      };
      PortRun port(jobs[i].settings, table, std::move(frontEnd), jobs[i].hooks, clock);
      runs_[i].store(&port);
      if (stopping_.load()) port.stop();
      outcomes[i] = port.run(repeat, delayChoice, rules);
      runs_[i].store(nullptr);
      sinks->ended(outcomes[i]);
    });
  }
  for (std::thread& t : threads) t.join();
  return outcomes;
}

void PortsRun::stopAll() {
  stopping_.store(true);
  for (auto& r : runs_)
    if (PortRun* port = r.load()) port->stop();
}

int gangStatus(const std::vector<PortOutcome>& outcomes) {
  for (const PortOutcome& o : outcomes)
    if (o.status != kExitSuccess) return o.status;
  return kExitSuccess;
}

}  // namespace vor::run
