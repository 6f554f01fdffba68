// Reading a 20,000-line definition file: unscrambling, decoding, cutting into
// lines, the Windows conditions, and both settings passes. Target: under 50 ms.
#include <chrono>
#include <cstdio>
#include <string>

#include "core/definition_file.h"
#include "core/definition_settings.h"
#include "core/text_codec.h"
#include "core/version_spec.h"

// Builds one definition text in memory, scrambles it as the builder would, then times the whole
// read ten times and prints the average, so every step from scrambled bytes to both settings
// passes is counted in each round.
int main() {
  std::wstring text = L"<PROGRAMINFO>\r\nNAME: Bench App\r\nVERSION: 1.0\r\n</PROGRAMINFO>\r\n<GUI>\r\n";
  for (int i = 0; i < 3000; ++i) text += L"SHOWWELCOME:1\r\nUSELANGUAGE: English\r\n";
  text += L"</GUI>\r\n<PREREQUISITES>\r\nHD: 10M\r\n</PREREQUISITES>\r\n<INSTALL>\r\n";
  int lines = 6009;  // so far
  // Each pass adds four lines, a three-line condition block and one shared-DLL line, until the
  // count reaches 20,000.
  for (int i = 0; lines < 20000; ++i, lines += 4) {
    text += L"IFCONDITION: OS-XP\r\nbin\\old" + std::to_wstring(i) + L".dll <TO> <PROGRAMFOLDER>\\old.dll\r\n/IFCONDITION\r\n";
    text += L"bin\\file" + std::to_wstring(i) + L".dll <TO> <PROGRAMFOLDER>\\bin\\file.dll <SHAREDDLL>\r\n";
  }
  text += L"</INSTALL>\r\n";
  // The byte order mark goes in front of the UTF-8 bytes so the timed code finds the encoding the
  // way it would in a package file.
  std::string scrambled = tovak::ScrambleDefinition(tovak::ByteOrderMark(tovak::kCpUtf8) + tovak::EncodeUnicode(tovak::kCpUtf8, text));

  tovak::WindowsVersion windows;
  windows.major = 10, windows.minor = 0, windows.build = 17763, windows.platformId = tovak::kPlatformNt;
  windows.productType = tovak::kProductWorkstation;
  tovak::SettingsContext context{[&](const std::wstring& list) { return tovak::MatchWindowsList(list, windows, true); },
                                 10, 0, {}};
  const int kRounds = 10;
  double total = 0;
  std::size_t lineCount = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    std::string bytes = tovak::DecByteArrayBinary(scrambled, false);
    // The code page comes from the first four bytes, and the decoder gets only the bytes after
    // that code page's own mark.
    int cp = tovak::DetectByteOrderMark(bytes.substr(0, 4));
    std::wstring decoded = tovak::DecodeUnicode(cp, bytes.substr(tovak::ByteOrderMark(cp).size()));
    tovak::DefinitionLines d = tovak::ReadDefinitionText(decoded, cp, context.windowsMatches);
    tovak::InstallerState state;
    tovak::FindSections(state, d.lines);
    tovak::ReadSettings(0, state, d.lines, context);
    tovak::ReadSettings(1, state, d.lines, context);
    total += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // allLines is taken before the conditions drop any line, so the printed count is the size of
    // the whole file.
    lineCount = d.allLines.size();
  }
  std::printf("definition file of %zu lines: read and both settings passes in %.1f ms (target under 50 ms)\n",
              lineCount, total / kRounds);
  return 0;
}
