#pragma once
// The settings of the extension and board pages that a project keeps. The window holds them so
// that a project gives back everything it was saved with; each page takes its part over when it
// is built, and until then nothing else reads them (a download does not use them). The serial
// numbers, the encryption settings, the passwords, the RS485 settings, the user exchange and the
// self-define command have their pages: they own them.
#include "board/BoardSettings.h"
#include "extensions/UserExchange.h"

namespace vor {

struct PageSettings {
  SelfDefineCommand selfDefine;
  UserExchange userExchange;
  BoardSettings board;

  friend bool operator==(const PageSettings&, const PageSettings&) = default;
};

}  // namespace vor
