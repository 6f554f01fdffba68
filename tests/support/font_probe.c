/* Ends with 0 when this new process enumerates a font family of the name its
   command line gives, 1 when it does not, 2 without a name: the end-to-end
   tests ask it whether an installed font is known to the programs started
   after the install. */
#include <windows.h>

static int CALLBACK FamilyFound(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type, LPARAM seen) {
  (void)font;
  (void)metrics;
  (void)type;
  *(int*)seen = 1;
  return 0;
}

int wmain(int argc, wchar_t** argv) {
  LOGFONTW wanted;
  HDC dc;
  int seen = 0;
  if (argc < 2) return 2;
  ZeroMemory(&wanted, sizeof wanted);
  wanted.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(wanted.lfFaceName, argv[1], LF_FACESIZE);
  dc = CreateCompatibleDC(NULL);
  if (!dc) return 2;
  EnumFontFamiliesExW(dc, &wanted, FamilyFound, (LPARAM)&seen, 0);
  DeleteDC(dc);
  return seen ? 0 : 1;
}
