// The module frame: the header ProBoard finds, the service table and host-data block it fills,
// and the routines it calls. The header is the one symbol the module exports.
#include <cstdint>

#include "engine/startup/startup.h"
#include "pex/proboard.h"
#include "pex/proboard_host.h"
#include "pex/slots.h"

namespace {

SlotEntry service_table[service_table_size];
uint8_t host_data[host_data_size];

// Set by the start-up routine once the loader has bound the module.
bool bound = false;

void startup_routine() {
  // The loader writes over "PB" and puts the PC services into their entry before calling this;
  // a module that was not bound that way does not run its main entry.
  bound = service_table[pc_services_slot] != nullptr;
}

void exit_routine() {
  // Everything the run allocated is released before the main entry returns.
  bound = false;
}

int main_entry(int argc, const char* const* argv) {
  if (!bound) return 0;
  // No exception may cross into ProBoard, which cannot unwind it. The engine throws none, but an
  // allocation can fail anywhere; the call then ends here as one in which the module did
  // nothing more, and ProBoard goes on with its menu.
  try {
    ProBoardHost host(service_table, host_data);
    host.begin_call(argc, argv);
    return module_main(host, argc, argv);
  } catch (...) {
    return 0;
  }
}

}  // namespace

extern "C" {
__attribute__((visibility("default")))
PexHeader pex_header = {exit_routine,  startup_routine, pex_pb_word,    main_entry,
                        service_table, host_data,       pex_sdk_version};
}

#if defined(__linux__) && defined(__x86_64__)
// Run as a program, the module does what the DOS stub of a PEX does: it prints
// "ProBoard SDK 2.15" and exits with code 1. The link makes pex_stub_entry the entry point and
// the section below makes the dynamic loader start it; the stub uses nothing but two system
// calls, since no runtime of the program's own has been set up for it.
extern "C" {
__attribute__((section(".interp"), used)) const char pex_interpreter[] =
    "/lib64/ld-linux-x86-64.so.2";
}
asm(R"(
    .text
    .globl pex_stub_entry
    .hidden pex_stub_entry
    .type pex_stub_entry, @function
pex_stub_entry:
    mov $1, %eax
    mov $1, %edi
    lea pex_stub_text(%rip), %rsi
    mov $18, %edx
    syscall
    mov $231, %eax
    mov $1, %edi
    syscall
    hlt
    .size pex_stub_entry, .-pex_stub_entry
    .section .rodata
pex_stub_text:
    .ascii "ProBoard SDK 2.15\n"
    .text
)");
#endif
