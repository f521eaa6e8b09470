// Whether the locale the environment names encodes UTF-8: by its name where the name says so,
// whatever the case and whether or not the locale is installed; by the C library otherwise.
#include "console/locale_encoding.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrun {
namespace {

// Sets LC_ALL, LC_CTYPE and LANG for one test and puts back what they were.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (int index = 0; index < 3; ++index) {
      const char* value = std::getenv(kNames[index]);
      if (value != nullptr) saved_[index] = value;
    }
  }
  ~LocaleEnvironment() {
    for (int index = 0; index < 3; ++index) Set(kNames[index], saved_[index] ? saved_[index]->c_str() : nullptr);
  }
  void Choose(const char* all, const char* ctype, const char* lang) {
    Set("LC_ALL", all);
    Set("LC_CTYPE", ctype);
    Set("LANG", lang);
  }

 private:
  static void Set(const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::optional<std::string> saved_[3];
};

TEST(LocaleEncodingTest, ANameThatSaysUtf8SettlesItAndTheFirstSetNameIsTheOneAsked) {
  struct Case {
    const char *all, *ctype, *lang;
    bool utf8;
  };
  // Locales by these names are not installed anywhere: only their names can say UTF-8.
  const Case cases[] = {
      {"xx_XX.UTF-8", nullptr, nullptr, true},
      {"xx_XX.utf8", nullptr, nullptr, true},
      {"xx_XX.Utf-8@euro", nullptr, nullptr, true},
      {"uTf8", nullptr, nullptr, true},
      {"xx_XX.UTF_8", nullptr, nullptr, false},
      {"xx_XX.UTF-", nullptr, nullptr, false},
      {"xx_XX.utf", nullptr, nullptr, false},
      {"xx_XX.UT-8", nullptr, nullptr, false},
      {"xx_XX.ISO-8859-1", nullptr, nullptr, false},
      {"", "xx_XX.UTF-8", "xx_XX.ISO-8859-1", true},    // an empty LC_ALL is passed over
      {nullptr, nullptr, "xx_XX.UTF-8", true},
      {"xx_XX.ISO-8859-1", "xx_XX.UTF-8", nullptr, false},  // LC_ALL decides
      {"C", nullptr, "xx_XX.UTF-8", false},
  };
  LocaleEnvironment environment;
  for (const Case& test : cases) {
    environment.Choose(test.all, test.ctype, test.lang);
    EXPECT_EQ(LocaleIsUtf8(), test.utf8) << (test.all ? test.all : "-") << " " << (test.ctype ? test.ctype : "-") << " "
                                         << (test.lang ? test.lang : "-");
  }
}

}  // namespace
}  // namespace kestrun
