// Arbitrary text as a pbsim profile and as a key string. Checks: a refused profile names its
// line; every text the profile stores fits its place (NUL-terminated inside its record field,
// host-data texts, area names and limit ids within their capacities); key strings never grow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pbsim/profile.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The text field at offset of size bytes holds its NUL inside the field.
void check_terminated(const uint8_t* record, size_t offset, size_t size) {
  check(std::memchr(record + offset, 0, size) != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const Profile defaults = profile_defaults();
  Profile p = defaults;
  std::string error;
  if (!profile_apply(p, text, error)) check(error.rfind("line ", 0) == 0);

  const struct {
    const uint8_t* record;
    size_t offset, size;
  } texts[] = {
      {p.user, 4, 36},      {p.user, 40, 36},     {p.user, 76, 20},     {p.user, 98, 26},
      {p.user, 124, 26},    {p.user, 150, 26},    {p.user, 227, 51},    {p.user, 278, 51},
      {p.user, 329, 51},    {p.user, 500, 16},    {p.user, 516, 16},    {p.user, 532, 16},
      {p.user, 551, 9},     {p.config, 81, 36},   {p.config, 117, 61},  {p.config, 178, 61},
      {p.config, 239, 61},  {p.config, 300, 61},  {p.config, 545, 61},  {p.config, 1214, 61},
      {p.config, 1287, 61}, {p.config, 1354, 61}, {p.config, 1550, 36}, {p.config, 1586, 26}};
  for (const auto& t : texts) check_terminated(t.record, t.offset, t.size);
  for (const std::string* s :
       {&p.current_menu, &p.first_name, &p.previous_user, &p.start_dir, &p.system_dir})
    check(s->size() <= profile_host_text_capacity);
  for (const auto& [number, name] : p.file_areas)
    check(number >= 1 && name.size() <= profile_area_name_capacity);
  for (const auto& [number, name] : p.message_areas)
    check(number >= 1 && name.size() <= profile_area_name_capacity);
  for (const ProfileLimit& limit : p.limits) check(limit.id.size() <= 5);

  std::string bytes;
  if (parse_key_bytes(text, bytes, error)) check(bytes.size() <= text.size());
  return 0;
}
