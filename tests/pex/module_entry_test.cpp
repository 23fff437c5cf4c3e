// The built vandrel.pex loaded into the test and bound to pbsim's services, with one service that
// throws: no exception may leave the module's main entry, which cannot unwind into ProBoard.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "pbsim/pbsim.h"
#include "pex/proboard.h"
#include "pex/slots.h"

namespace {

int throws = 0;

int16_t throwing_printf(const char*, ...) {
  ++throws;
  throw std::runtime_error("printf failed");
}

void throwing_log(int16_t, const char*, ...) {
  ++throws;
  throw std::bad_alloc();
}

TEST(ModuleEntryTest, AnExceptionInsideTheCallEndsItWithZeroInsteadOfReachingProBoard) {
  void* module = dlopen(VANDREL_PEX_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, module) << dlerror();
  auto* header = static_cast<PexHeader*>(dlsym(module, pex_header_symbol));
  ASSERT_NE(nullptr, header);

  PbSim s;
  s.profile = profile_defaults();
  char* sent = nullptr;
  size_t sent_size = 0;
  s.transcript = open_memstream(&sent, &sent_size);
  pbsim_bind_services(s, header->service_table);
  pbsim_place_profile(s, header->host_data);
  header->pb_word = pbsim_data_segment;
  // The script is missing, so the module reports that on the screen and in the log first.
  header->service_table[slot_printf] = reinterpret_cast<SlotEntry>(&throwing_printf);
  header->service_table[slot_log] = reinterpret_cast<SlotEntry>(&throwing_log);

  const char* argv[] = {"VANDREL", "NO_SUCH_SCRIPT", nullptr};
  header->startup_routine();
  EXPECT_EQ(0, header->main_entry(2, argv));
  header->exit_routine();
  EXPECT_EQ(1, throws);

  std::fclose(s.transcript);
  std::free(sent);
  dlclose(module);
}

}  // namespace
