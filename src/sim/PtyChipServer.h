#pragma once
// A simulated chip on a pseudo-terminal, served by a thread of its own, for a program that wants
// a chip beside its other work (the desktop program's --simulate): the host opens the slave
// side like any serial port. The chip belongs to the thread until the server is destroyed, so
// nothing of it shows here (which also keeps the chip's header out of Qt code).
#include <memory>
#include <string>

#include "model/ModelRecord.h"

namespace vor::sim {

class PtyChipServer {
 public:
  // A new pseudo-terminal with the model's chip (its default firmware, answering at once)
  // listening on it; empty, with a message in error, when no pseudo-terminal can be had.
  static std::unique_ptr<PtyChipServer> start(const ModelRecord& model, std::string* error);
  // Stops serving and waits for the thread.
  ~PtyChipServer();
  PtyChipServer(const PtyChipServer&) = delete;
  PtyChipServer& operator=(const PtyChipServer&) = delete;

  // "/dev/pts/3"
  const std::string& slavePath() const;
  // The name under /dev the port lists use: "pts/3".
  std::string deviceName() const;
  // The errno that ended serving early; 0 while it serves.
  int failure() const;

 private:
  struct Serving;
  explicit PtyChipServer(std::unique_ptr<Serving> serving);
  std::unique_ptr<Serving> serving_;
};

}  // namespace vor::sim
