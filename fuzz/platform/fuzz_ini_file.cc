// Reads arbitrary bytes as a profile file, reads every key it lists, writes
// one key and reads the file back from its saved form.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A memory-backed folder keeps the file round trips cheap.
  static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                  "/fuzz_ini_file_" + std::to_string(::getpid()) + ".ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::optional<platform::IniFile> ini = platform::IniFile::Load(path);
  if (!ini) std::abort();  // the file exists
  for (const std::string& section : ini->Sections()) {
    for (const std::string& key : ini->Keys(section)) {
      const std::optional<std::string> value = ini->Read(section, key);
      if (!value || value->size() > 2047 * 3) std::abort();
    }
  }
  (void)ini->ReadString("GENERAL", "dbport", "3055");
  ini->Write("GENERAL", "dbhost", std::string(reinterpret_cast<const char*>(data), size > 16 ? 16 : size));
  ini->Save(path);
  const std::optional<platform::IniFile> again = platform::IniFile::Load(path);
  if (!again || !again->Read("GENERAL", "dbhost")) std::abort();
  return 0;
}
