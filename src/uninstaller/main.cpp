#include <windows.h>

// Does nothing yet; it exists so that Setup has a real program to carry.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return 0;
}
