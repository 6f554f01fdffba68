// How much the verified copy costs over a bare CopyFileW: one 200 MiB file and
// 2,000 small files, each copied both ways, timed in one run. Prints the
// ratio of the two; the target is within 1.15.
#include "platform/win32/win32_api.h"

#include <cstdio>
#include <string>

#include "core/paths.h"
#include "platform/win32/win32_machine.h"
#include "services/unicode_file.h"

namespace {

using tovak::UnicodeFile;

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(f.QuadPart);
}

void WriteFileOfSize(const std::wstring& path, std::size_t bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  std::string chunk(1 << 20, 'x');
  for (std::size_t done = 0; done < bytes;) {
    DWORD n = static_cast<DWORD>(bytes - done < chunk.size() ? bytes - done : chunk.size()), written = 0;
    WriteFile(h, chunk.data(), n, &written, nullptr);
    done += written;
  }
  CloseHandle(h);
}

template <typename Copy>
double Time(Copy copy) {
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  copy();
  QueryPerformanceCounter(&b);
  return Seconds(a, b);
}

}  // namespace

int wmain() {
  wchar_t temp[MAX_PATH + 1] = {};
  GetTempPathW(MAX_PATH, temp);
  std::wstring root = std::wstring(temp) + L"tovak-bench-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(root.c_str(), nullptr);
  tovak::platform::Win32Machine real;
  tovak::platform::Win32FileSystem& files = real.files;
  UnicodeFile layer(real.machine);
  layer.SetLongPathMode(true);

  std::wstring big = root + L"\\big.bin";
  WriteFileOfSize(big, 200u << 20);
  const int kSmall = 2000;
  CreateDirectoryW((root + L"\\small").c_str(), nullptr);
  for (int i = 0; i < kSmall; ++i) WriteFileOfSize(root + L"\\small\\" + std::to_wstring(i) + L".dat", 4096 + i);

  // Each side copies into a folder of its own that starts empty: Wine looks a
  // new name up through the whole folder, so a shared, growing target folder
  // would slow whichever side runs second.
  double bareBig = 0, bestBig = 0, bareSmall = 0, bestSmall = 0;
  for (int round = 0; round < 3; ++round) {
    std::wstring bare = root + L"\\bare", best = root + L"\\best";
    CreateDirectoryW(bare.c_str(), nullptr);
    CreateDirectoryW(best.c_str(), nullptr);
    bareBig += Time([&] { CopyFileW(big.c_str(), (bare + L"\\big.bin").c_str(), FALSE); });
    bestBig += Time([&] {
      bool verify = true;
      layer.BestFileCopy(big, best + L"\\big.bin", verify, false, -1, 0);
    });
    bareSmall += Time([&] {
      for (int i = 0; i < kSmall; ++i) {
        std::wstring n = L"\\" + std::to_wstring(i) + L".dat";
        CopyFileW((root + L"\\small" + n).c_str(), (bare + n).c_str(), FALSE);
      }
    });
    bestSmall += Time([&] {
      for (int i = 0; i < kSmall; ++i) {
        std::wstring n = L"\\" + std::to_wstring(i) + L".dat";
        bool verify = true;
        layer.BestFileCopy(root + L"\\small" + n, best + n, verify, false, -1, 0);
      }
    });
    layer.DeleteMatching(bare, true, false, L"*.*", L"");
    layer.DeleteMatching(best, true, false, L"*.*", L"");
  }
  std::printf("200 MiB file:     CopyFileW %.3f s, BestFileCopy+verify %.3f s, ratio %.3f\n", bareBig / 3,
              bestBig / 3, bestBig / bareBig);
  std::printf("2,000 small files: CopyFileW %.3f s, BestFileCopy+verify %.3f s, ratio %.3f\n", bareSmall / 3,
              bestSmall / 3, bestSmall / bareSmall);
  double ratio = (bestBig + bestSmall) / (bareBig + bareSmall);
  std::printf("overall ratio %.3f (target 1.15 or less)\n", ratio);

  layer.DeleteMatching(root, true, false, L"*.*", L"");
  return 0;
}
