// How the uninstaller's windows look: their fonts by Windows version, ClearType,
// the language and the diagnostic words of UNINSTDIAG, and their pictures.
#pragma once

#include <string>

namespace tovak {

struct UninstallerLook {
  int languageBase = 100;
  int major = 0, minor = 0;  // Windows version
  bool clearType = false;
  std::wstring uninstDiag;
};

struct FontChoice {
  std::wstring face;
  double points = 10;
  bool bold = false;  // the face itself is the semibold one where there is one
  int charset = 1;    // DEFAULT_CHARSET
  std::wstring fallback;  // taken when the face is not there; empty: none
};

// The font of a text (`bold` for the buttons and the emphasised labels).
// Japanese, Korean, both Chinese and Russian take their language font at 12
// points; the others Segoe UI (Semibold) or Arial at 10.
FontChoice UninstallerFont(const UninstallerLook& look, bool bold);

// The pictures and the white band of Windows Vista and later, unless
// UNINSTDIAG asks for the older look with "FONTXP".
bool UsesVistaLook(const UninstallerLook& look);

}  // namespace tovak
