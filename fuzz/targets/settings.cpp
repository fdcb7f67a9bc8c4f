// The settings store on a settings file from outside (Quillon.ini, Lng.ini, Aback.ini as a
// user or an older version left them): every key of every section read in every kind, grid
// column lines and fonts parsed, one key written and the file closed and read again. Input:
// the file's bytes (Big5 or UTF-8).
#include "foundation/MyRegistry.h"
#include "fuzz/FuzzInput.h"
#include "platform/ui/Dialogs.h"

#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 4096) return 0;
  static ui::ScriptedDialogsGuard boxes;
  boxes->Clear();
  const std::string path = fuzz::WorkFolder() + "/Quillon.ini";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Section names as the file has them (the store itself decides what is one).
  std::vector<std::string> sections{"", "Setup"};
  for (const auto& line : fuzz::Lines(fuzz::Text(data, size))) {
    std::string t = Trim(line);
    if (t.size() >= 2 && t[0] == '[' && t.find(']') != std::string::npos && sections.size() < 20)
      sections.push_back(Trim(t.substr(1, t.find(']') - 1)));
  }
  TMyRegistry reg(path);
  reg.Open();
  size_t reads = 0;
  for (const auto& section : sections) {
    reg.SectionExists(section);
    std::vector<std::string> keys = reg.SectionKeys(section);
    FuzzCheck(static_cast<int>(keys.size()) <= reg.SectionValueCount(section), "a section's keys are its lines");
    for (const auto& key : keys) {
      if (++reads > 12) break;
      std::string value = reg.ReadString(section, key, "");
      reg.ValueExists(section, key);
      reg.ReadInteger(section, key, 0);
      reg.ReadBool(section, key, false);
      reg.ReadFloat(section, key, 0);
      FontSpec font;
      reg.ReadFont(section, key, font);  // a bad font text shows its box
      TGridColumnLayout column;
      try {
        StringToColumn(value, column);
      } catch (const EConvertError&) {
      }
    }
  }
  reg.WriteString(sections.back(), "FuzzKey", sections.front() + "值");
  reg.Close();
  reg.Open();
  reg.ReadString(sections.back(), "FuzzKey", "");
  reg.Close();
  return 0;
}
