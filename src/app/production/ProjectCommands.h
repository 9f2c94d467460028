#pragma once
// A project may name the line's programs. They run only once the user agreed: opening such a
// project asks, naming them, and Yes puts them into the production settings (No leaves the
// settings as they were).
#include <string>

#include "project/LineCommands.h"

class QWidget;

namespace vor {

class SettingsStore;
class UserPrompts;

// True when the user took them. Asks nothing when the project names none.
bool offerProjectCommands(QWidget* window, UserPrompts& prompts, SettingsStore& settings,
                          const std::string& projectPath, const LineCommands& commands);

}  // namespace vor
