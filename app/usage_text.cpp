#include "app/usage_text.h"

#include "screens/title_text.h"

namespace kestrun {

static_assert(TitleText.find(kVersionNumber) != std::string_view::npos, "the title shows the version");

const std::string_view HelpText =
    "Usage: kestrun [OPTIONS] [DATAFILE] [MONO]\n"
    "Look up telephone area codes and country dialling codes.\n"
    "With no option, the full-screen program runs on the terminal.\n"
    "\n"
    "Options come first; '--' ends them.\n"
    "  -f, --find TEXT      print the entries TEXT finds, by the search box's rules\n"
    "  -l, --listing NAME   look in that listing (default DataBase); without -f,\n"
    "                       print the whole listing\n"
    "  -t, --tab            print tab-separated fields: code, kind, state, description\n"
    "  -h, --help           print this help\n"
    "  -V, --version        print the version\n"
    "\n"
    "Listings, by name (any case, or a prefix) or number:\n"
    "  1 AreaCodes   2 US/AreaCode   3 Non-US/A-Cd   4 CountryCode   5 DataBase\n"
    "\n"
    "DATAFILE is the data file to read (one whose name begins with '-' as ./-name);\n"
    "without it KESTRUN.DAT is looked for in the current directory, along PATH, then\n"
    "in the data directories (see kestrun(1)).\n"
    "MONO or mono draws the full-screen program in monochrome.\n"
    "\n"
    "Exit status:\n"
    "  0    an entry was printed (the full-screen program: Quit)\n"
    "  1    no entry matched (the full-screen program: no terminal)\n"
    "  2    the data file cannot be found or opened\n"
    "  3-6, 100, 107   the data file could not be read\n"
    "  64   the command line is wrong\n"
    "  74   standard output cannot be written\n";

namespace {
constexpr std::string_view kVersionLine = "kestrun 2.00\n";
static_assert(kVersionLine.substr(8, kVersionNumber.size()) == kVersionNumber, "the version the title shows");
}  // namespace

const std::string_view VersionText = kVersionLine;

}  // namespace kestrun
