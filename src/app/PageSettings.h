#pragma once
// The settings of the extension and board pages that a project keeps. The window holds them so
// that a project gives back everything it was saved with; each page takes its part over when it
// is built, and until then nothing else reads them (a download does not use them). The serial
// numbers have their page: it owns them.
#include "board/BoardSettings.h"
#include "extensions/DownloadPassword.h"
#include "extensions/Encryption.h"
#include "extensions/Rs485Control.h"
#include "extensions/UserExchange.h"

namespace vor {

struct PageSettings {
  Rs485Control rs485;
  EncryptionSettings encryption;  // secret: the key is never logged or shown
  SelfDefineCommand selfDefine;
  UserExchange userExchange;
  DownloadPassword passwords;  // secret, likewise
  BoardSettings board;

  friend bool operator==(const PageSettings&, const PageSettings&) = default;
};

}  // namespace vor
