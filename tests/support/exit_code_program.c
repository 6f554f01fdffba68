/* A windowed program that ends at once with the number its command line
   gives, so that tests can start it the ways a setup starts programs and
   see the exit code come back. */
#include <stdlib.h>
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  return atoi(commandLine);
}
