/*
 * Opens a pseudo-terminal, puts a simulated chip behind it and lets one background thread serve
 * both until the server is destroyed. While it runs, only the atomics stop and failure pass
 * between the threads: stop goes in, the result of run comes out.
 */
#include "sim/PtyChipServer.h"

#include <atomic>
#include <thread>

#include "sim/PtyTransport.h"
#include "sim/SimulatedChip.h"

namespace vor::sim {

struct PtyChipServer::Serving {
  Serving(std::unique_ptr<PtyTransport> transport, const ModelRecord& model)
      : pty(std::move(transport)), chip(model, FirmwareVersion::defaultFor(model.family())) {}

  std::unique_ptr<PtyTransport> pty;
  SimulatedChip chip;
  std::atomic<bool> stop{false};
  std::atomic<int> failure{0};
  std::thread thread;
};

std::unique_ptr<PtyChipServer> PtyChipServer::start(const ModelRecord& model, std::string* error) {
  std::unique_ptr<PtyTransport> pty = PtyTransport::open(error);
  if (!pty) return nullptr;
  auto serving = std::make_unique<Serving>(std::move(pty), model);
  Serving& s = *serving;
  // The thread keeps a reference to the heap object, not to the pointer, so moving the unique_ptr
  // into the server below leaves it valid. The destructor must join before Serving goes away.
  s.thread = std::thread([&s] { s.failure.store(s.pty->run(s.chip, s.stop)); });
  return std::unique_ptr<PtyChipServer>(new PtyChipServer(std::move(serving)));
}

PtyChipServer::PtyChipServer(std::unique_ptr<Serving> serving) : serving_(std::move(serving)) {}

PtyChipServer::~PtyChipServer() {
  serving_->stop.store(true);
  serving_->thread.join();
}

const std::string& PtyChipServer::slavePath() const {
  return serving_->pty->slavePath();
}

std::string PtyChipServer::deviceName() const {
  constexpr std::string_view kDev = "/dev/";
  const std::string& path = slavePath();
  return path.rfind(kDev, 0) == 0 ? path.substr(kDev.size()) : path;
}

int PtyChipServer::failure() const {
  return serving_->failure.load();
}

}  // namespace vor::sim
