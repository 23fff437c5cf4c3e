// Allocation failures in the reader. This file replaces the global operator new for the whole
// test binary; it behaves normally unless a test arms it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "engine/script/engine.h"
#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

// While armed, allocations of a size in [fail_from, fail_to] throw; nothing else of a load is
// that large, so only the long texts of a test script fail.
std::atomic<std::size_t> fail_from{0};
std::atomic<std::size_t> fail_to{0};
std::atomic<int> failed_allocations{0};

}  // namespace

// This file replaces the global operator new and delete as a pair over malloc and free; g++
// cannot see that they belong together where it inlines them, and warns.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (size >= fail_from.load(std::memory_order_relaxed) &&
      size <= fail_to.load(std::memory_order_relaxed)) {
    failed_allocations.fetch_add(1, std::memory_order_relaxed);
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override { e.reader.script_name = "MAIN.VSC"; }
  void TearDown() override { fail_from = fail_to = 0; }

  // Loads text with every allocation for a text of long_text's size failing.
  bool load_failing(const std::string& text) {
    const std::string path = dir.write("MAIN.VSC", text);
    failed_allocations = 0;
    fail_from = long_text.size() - 50;
    fail_to = long_text.size() + 100;
    const bool ok = load_script(e, path.c_str());
    fail_from = fail_to = 0;
    return ok;
  }

  const std::string long_text = std::string(800, 'L');
  TempDir dir;
  FakeHost host;
  Engine e{host};
};

TEST_F(OutOfMemory, OptionOrTaskTextEndsTheLoadWithoutALineNumber) {
  EXPECT_FALSE(load_failing("menu \"A\"\nmenu \"" + long_text + "\"\nmenu \"C\"\n"));
  EXPECT_EQ("ERROR -> Out of memory (MAIN.VSC)", e.reader.error_text);
  EXPECT_EQ(1u, e.script.options.size());
  EXPECT_LT(0, failed_allocations.load());

  EXPECT_FALSE(load_failing("task \"A\"\ntask \"" + long_text + "\"\n"));
  EXPECT_EQ("ERROR -> Out of memory (MAIN.VSC)", e.reader.error_text);
  EXPECT_EQ(1u, e.script.tasks.size());
}

TEST_F(OutOfMemory, OtherTextsStayAbsentAndTheLoadGoesOn) {
  ASSERT_TRUE(load_failing(
      "menu \"A\"\nhelp \"short\"\nhelp \"" + long_text + "\"\nfunction 3,\"" + long_text +
      "\"\nhotkey k\n"
      "show \"" +
      long_text + ".ANS\"\nprintstart \"" + long_text + "\"\nuserdoes \"" + long_text + "\"\n"));
  EXPECT_LT(0, failed_allocations.load());
  EXPECT_EQ("", e.reader.error_text);
  const MenuOption& a = e.script.options.at(0);
  EXPECT_FALSE(a.help.has_value());  // the earlier help is gone too
  EXPECT_FALSE(a.function_data.has_value());
  EXPECT_EQ(3, a.function);
  EXPECT_EQ('k', a.hotkey);
  EXPECT_FALSE(e.script.settings.show_file.has_value());
  EXPECT_FALSE(e.script.settings.print_start.has_value());
  EXPECT_FALSE(e.script.settings.userdoes_text.has_value());
}

}  // namespace
