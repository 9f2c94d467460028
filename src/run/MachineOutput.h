#pragma once
// The output for scripts (--json): JSON Lines on the program's own standard output, one object
// per line, the result last, while the human log goes to standard error. A front end turns it
// on before it prints anything; the lines go out at once, so a reader sees each as it happens.
#include <string>

namespace vor::run {

class MachineOutput {
 public:
  // Moves what the program prints for people to standard error and keeps standard output for
  // the JSON lines. Once, at the start.
  void enable();
  bool enabled() const { return fd_ >= 0; }
  // One event line (progress, a record row).
  void event(const std::string& json) { write(json); }
  // The result object: the last line.
  void result(const std::string& json) {
    write(json);
    resultWritten_ = true;
  }
  // A command's object as its result: "ok" and "exit" go in front of its own fields.
  void resultObject(std::string json, int exit);
  bool resultWritten() const { return resultWritten_; }
  // False when a line could not be written (a full disk, a closed pipe).
  bool healthy() const { return healthy_; }

 private:
  void write(const std::string& json);
  int fd_ = -1;
  bool resultWritten_ = false;
  bool healthy_ = true;
};

MachineOutput& machineOutput();

}  // namespace vor::run
