// The program's entry: kestrun [datafile] [MONO]
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/program_state.h"
#include "console/terminal_backend.h"

int main(int, char**) {
  std::fprintf(stderr, "kestrun: not built yet\n");
  return 1;
}
