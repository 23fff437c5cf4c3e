#include "pex/variables.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/script/script.h"
#include "pex/records.h"

namespace {

// Offsets of the fields that more than one variable, or the lookup of the limits, reads.
constexpr size_t kUserName = 4;
constexpr size_t kUserAlias = 40;
constexpr size_t kUserPassword = 76;
constexpr size_t kUserLevel = 96;
constexpr size_t kUserProtocol = 550;
constexpr size_t kUserLastTime = 595;
constexpr size_t kUserOptionFlags = 608;
constexpr size_t kConfigEuropeanDates = 442;
constexpr size_t kLimitLevel = 0;
constexpr size_t kLimitTime = 2;
constexpr size_t kLimitDownload = 4;
constexpr size_t kLimitId = 8;
constexpr size_t kFileAreaName = 0;
constexpr size_t kMessageAreaName = 4;
constexpr int kMaxPasswordStars = 15;
constexpr int kMaxIdLength = 5;


// The output buffer: characters past max_length are dropped, the terminator always fits.
class Output {
 public:
  Output(char* out, int max_length) : out_(out), max_(max_length < 0 ? 0 : max_length) {
    out_[0] = '\0';
  }
  void put(char c) {
    if (length_ >= max_) return;
    out_[length_++] = c;
    out_[length_] = '\0';
  }
  void text(const char* s) {
    while (s && *s) put(*s++);
  }
  // The NUL-terminated text at offset of a block of size bytes, at most limit characters.
  void field(const uint8_t* block, size_t size, size_t offset, size_t limit = SIZE_MAX) {
    for (size_t i = offset; i < size && i - offset < limit && block[i] != 0; ++i)
      put(static_cast<char>(block[i]));
  }
  template <typename... Args>
  void format(const char* spec, Args... values) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, spec, values...);
    text(buffer);
  }

 private:
  char* out_;
  int max_;
  int length_ = 0;
};

// What one call works with: the sources with absent parts replaced, the clock read once and
// the caller's limits entry found once.
struct Context {
  const VariableSources& s;
  const uint8_t* user;
  const uint8_t* config;
  const uint8_t* limits_entry;  // nullptr when the caller has none
  std::tm clock;
};

const uint8_t* find_limits_entry(const VariableSources& s, uint16_t level) {
  if (!s.limits) return nullptr;
  const uint8_t* best = nullptr;
  for (int i = 0; i < s.limits_count; ++i) {
    const uint8_t* entry = s.limits + static_cast<size_t>(i) * limits_record_size;
    const uint16_t entry_level = load_u16(entry, kLimitLevel);
    // Strictly greater: of equal levels the first entry stays.
    if (entry_level <= level && (!best || entry_level > load_u16(best, kLimitLevel)))
      best = entry;
  }
  return best;
}

int call(const std::function<int()>& service) { return service ? service() : 0; }

// A variable: its name, how its text is made and the record offset (or flag mask) it reads.
struct Variable {
  const char* name;
  void (*write)(const Context&, uint32_t where, Output&);
  uint32_t where;
};

void user_text(const Context& c, uint32_t offset, Output& out) {
  out.field(c.user, user_record_size, offset);
}
void config_text(const Context& c, uint32_t offset, Output& out) {
  out.field(c.config, config_record_size, offset);
}
void user_u16(const Context& c, uint32_t offset, Output& out) {
  out.format("%u", static_cast<unsigned>(load_u16(c.user, offset)));
}
void user_u32(const Context& c, uint32_t offset, Output& out) {
  out.format("%lu", static_cast<unsigned long>(load_u32(c.user, offset)));
}
void user_i32(const Context& c, uint32_t offset, Output& out) {
  out.format("%ld", static_cast<long>(load_i32(c.user, offset)));
}
void config_u16(const Context& c, uint32_t offset, Output& out) {
  out.format("%u", static_cast<unsigned>(load_u16(c.config, offset)));
}
void config_i16(const Context& c, uint32_t offset, Output& out) {
  out.format("%d", static_cast<int>(load_i16(c.config, offset)));
}
void signed16(int16_t value, Output& out) { out.format("%d", static_cast<int>(value)); }

bool european(const Context& c) { return load_u16(c.config, kConfigEuropeanDates) != 0; }

void date(const Context& c, int day, int month, int year, Output& out) {
  if (month == 0) return out.text("--");
  if (european(c)) return out.format("%02d.%02d.%02d", day, month, year % 100);
  out.format("%02d-%02d-%02d", month, day, year % 100);
}
void user_date(const Context& c, uint32_t offset, Output& out) {
  date(c, load_u8(c.user, offset), load_u8(c.user, offset + 1), load_u8(c.user, offset + 2), out);
}
void user_flag(const Context& c, uint32_t mask, Output& out) {
  out.put((load_u32(c.user, kUserOptionFlags) & mask) != 0 ? '+' : '-');
}
// The one flag shown the other way round: "+" when its bit is clear.
void user_flag_inverted(const Context& c, uint32_t mask, Output& out) {
  out.put((load_u32(c.user, kUserOptionFlags) & mask) != 0 ? '-' : '+');
}

void limits_i16(const Context& c, uint32_t offset, Output& out) {
  signed16(c.limits_entry ? load_i16(c.limits_entry, offset) : 0, out);
}
void limits_id(const Context& c, uint32_t, Output& out) {
  if (c.limits_entry) out.field(c.limits_entry, limits_record_size, kLimitId, kMaxIdLength);
}

void area_name(const std::function<int(int16_t, uint8_t*)>& service, int16_t number,
               size_t size, size_t name_offset, Output& out) {
  if (!service) return;
  uint8_t record[message_area_record_size] = {};
  if (service(number, record) != 0) out.field(record, size, name_offset);
}
void file_area(const Context& c, uint32_t offset, Output& out) {
  area_name(c.s.file_area, load_i16(c.user, offset), file_area_record_size, kFileAreaName, out);
}
void message_area(const Context& c, uint32_t offset, Output& out) {
  area_name(c.s.message_area, load_i16(c.user, offset), message_area_record_size, kMessageAreaName,
            out);
}

void handle(const Context& c, uint32_t, Output& out) {
  const bool has_alias = load_u8(c.user, kUserAlias) != 0;
  out.field(c.user, user_record_size, has_alias ? kUserAlias : kUserName);
}
void password(const Context& c, uint32_t, Output& out) {
  for (size_t i = kUserPassword; i < user_record_size && c.user[i] != 0; ++i) {
    if (static_cast<int>(i - kUserPassword) == kMaxPasswordStars) break;
    out.put('*');
  }
}
void protocol(const Context& c, uint32_t, Output& out) {
  const char key = static_cast<char>(load_u8(c.user, kUserProtocol));
  if (key != 0) out.put(key);
}
void last_time(const Context& c, uint32_t, Output& out) {
  out.format("%02d:%02d", load_u8(c.user, kUserLastTime), load_u8(c.user, kUserLastTime + 1));
}

void today(const Context& c, uint32_t, Output& out) {
  date(c, c.clock.tm_mday, c.clock.tm_mon + 1, c.clock.tm_year, out);
}
void full_time(const Context& c, uint32_t, Output& out) {
  out.format("%02d:%02d:%02d", c.clock.tm_hour, c.clock.tm_min, c.clock.tm_sec);
}
void time_of_day(const Context& c, uint32_t, Output& out) {
  out.format("%02d:%02d", c.clock.tm_hour, c.clock.tm_min);
}

void baud(const Context& c, uint32_t, Output& out) { out.format("%ld", static_cast<long>(c.s.baud)); }
void node(const Context& c, uint32_t, Output& out) { signed16(c.s.node_number, out); }
void user_count(const Context& c, uint32_t, Output& out) { signed16(c.s.user_count, out); }
void user_record(const Context& c, uint32_t, Output& out) { signed16(c.s.user_record_number, out); }
void version(const Context& c, uint32_t, Output& out) {
  const unsigned value = c.s.host_version, high = value >> 8, low = value & 0xFF;
  if (high != 0) return out.format("%u.%02X", high, low);
  out.format("%u.%02u", value / 100, value % 100);
}
void current_menu(const Context& c, uint32_t, Output& out) { out.text(c.s.current_menu); }
void first_name(const Context& c, uint32_t, Output& out) { out.text(c.s.first_name); }
void previous_user(const Context& c, uint32_t, Output& out) { out.text(c.s.previous_user); }
void start_dir(const Context& c, uint32_t, Output& out) { out.text(c.s.start_dir); }
void system_dir(const Context& c, uint32_t, Output& out) { out.text(c.s.system_dir); }

// The services answer a DOS int, which is 16 bits wide.
void file_area_count(const Context& c, uint32_t, Output& out) {
  signed16(static_cast<int16_t>(call(c.s.file_area_count)), out);
}
void message_area_count(const Context& c, uint32_t, Output& out) {
  signed16(static_cast<int16_t>(call(c.s.message_area_count)), out);
}
void time_left(const Context& c, uint32_t, Output& out) {
  signed16(static_cast<int16_t>(call(c.s.time_left)), out);
}
void time_online(const Context& c, uint32_t, Output& out) {
  signed16(static_cast<int16_t>(call(c.s.time_online)), out);
}

// Lookup order: the first name that matches wins.
constexpr Variable kVariables[] = {
    {"ADDRESS1", user_text, 227},
    {"ADDRESS2", user_text, 278},
    {"ADDRESS3", user_text, 329},
    {"BAUD", baud, 0},
    {"BBSLOCATION", config_text, 1550},
    {"BBSNAME", config_text, 1354},
    {"BBSPHONE", config_text, 1586},
    {"BIRTHDATE", user_date, 497},
    {"CITY", user_text, 150},
    {"COUNTRY", user_text, 98},
    {"CURFILEAREA#", user_u16, 896},
    {"CURFILEAREA", file_area, 896},
    {"CURFILEGROUP#", user_u16, 937},
    {"CURFILEGROUP", user_u16, 937},
    {"CURMENU", current_menu, 0},
    {"CURMSGAREA#", user_u16, 898},
    {"CURMSGAREA", message_area, 898},
    {"CURMSGGROUP#", user_u16, 939},
    {"CURMSGGROUP", user_u16, 939},
    {"DATAPHONE", user_text, 516},
    {"DATE", today, 0},
    {"DOWNLOADLIMIT", limits_i16, kLimitDownload},
    {"EXPIRATIONDATE", user_date, 868},
    {"FAXPHONE", user_text, 532},
    {"FIRSTLOGIN", user_date, 881},
    {"FIRSTNAME", first_name, 0},
    {"FLAGANSI", user_flag, 0x2},
    {"FLAGAVATAR", user_flag, 0x2000},
    {"FLAGAVTPLUS", user_flag, 0x4000},
    {"FLAGCLEARSCREEN", user_flag, 0x8},
    {"FLAGFSED", user_flag, 0x40},
    {"FLAGHOTKEYS", user_flag, 0x10},
    {"FLAGIBM", user_flag_inverted, 0x20},
    {"FLAGMOREPROMPT", user_flag, 0x4},
    {"FULLTIME", full_time, 0},
    {"HANDLE", handle, 0},
    {"ID", limits_id, 0},
    {"INACTIVITYTIME", config_i16, 434},
    {"KBDOWNLOADED", user_u32, 576},
    {"KBUPLOADED", user_u32, 584},
    {"KBUSEDTODAY", user_i32, 884},
    {"LANGUAGE", user_text, 551},
    {"LASTDATE", user_date, 592},
    {"LASTNEWFILESCHECK", user_date, 601},
    {"LASTPASSWORDCHANGE", user_date, 598},
    {"LASTTIME", last_time, 0},
    {"LEVEL", user_u16, kUserLevel},
    {"MAXSYSOPPAGES", config_i16, 436},
    {"MINUSEDTODAY", user_i32, 564},
    {"MNUDIR", config_text, 178},
    {"MSGDIR", config_text, 239},
    {"NAME", user_text, kUserName},
    {"NEWUSERLEVEL", config_u16, 422},
    {"NLDIR", config_text, 545},
    {"NODE", node, 0},
    {"NUMCALLS", user_u32, 568},
    {"NUMDOWNLOADS", user_u32, 572},
    {"NUMFILEAREAS", file_area_count, 0},
    {"NUMMSGAREAS", message_area_count, 0},
    {"NUMNODES", config_i16, 444},
    {"NUMPOSTED", user_u32, 588},
    {"NUMUPLOADS", user_u32, 580},
    {"NUMUSERS", user_count, 0},
    {"PASSWORD", password, 0},
    {"PEXDIR", config_text, 1287},
    {"PREVUSER", previous_user, 0},
    {"PROTOCOLHOTKEY", protocol, 0},
    {"PROTOCOLNAME", protocol, 0},
    {"PVTDIR", config_text, 1214},
    {"SCREENLENGTH", user_u16, 562},
    {"SCREENWIDTH", user_u16, 560},
    {"STARTDIR", start_dir, 0},
    {"STATE", user_text, 124},
    {"SYSDIR", system_dir, 0},
    {"SYSOPNAME", config_text, 81},
    {"TIME", time_of_day, 0},
    {"TMLEFT", time_left, 0},
    {"TMLIMIT", limits_i16, kLimitTime},
    {"TMONLINE", time_online, 0},
    {"TOTALTIMEUSED", user_u32, 864},
    {"TXTDIR", config_text, 117},
    {"UPDIR", config_text, 300},
    {"USERREC", user_record, 0},
    {"VERSION", version, 0},
    {"VOICEPHONE", user_text, 500},
};

constexpr int kVariableCount = static_cast<int>(sizeof kVariables / sizeof kVariables[0]);
static_assert(kVariableCount == 85);
static_assert(user_record_size <= largest_record_size && config_record_size <= largest_record_size);

}  // namespace

int expand_proboard_variable(const VariableSources& s, const char* name, char* out,
                             int max_length) {
  if (!out) return 0;
  Output output(out, max_length);
  const uint8_t* user = record_or_zeros(s.user);
  const std::time_t now = s.now ? s.now() : std::time(nullptr);
  Context c{s, user, record_or_zeros(s.config),
            find_limits_entry(s, load_u16(user, kUserLevel)), {}};
  localtime_r(&now, &c.clock);
  if (!name) return 0;
  for (const Variable& v : kVariables) {
    if (names_equal(name, v.name)) {
      v.write(c, v.where, output);
      return 1;
    }
  }
  return 0;
}

int proboard_variable_count() { return kVariableCount; }

const char* proboard_variable_name(int index) {
  return index >= 0 && index < kVariableCount ? kVariables[index].name : nullptr;
}
