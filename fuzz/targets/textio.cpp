// Formatted text import: a text file with its format in its own first three lines (names,
// widths, types), read line by line, every field fetched by name in every kind. Input: the
// delimiter mode on the first line ("Width", "Tab", ";", "^" or anything), then the file.
// (Run it where no "Fmt.txtfmt" lies: scripts/fuzz gives each target a folder of its own.)
#include "foundation/TextIo.h"
#include "foundation/Util_Fun.h"
#include "fuzz/FuzzInput.h"
#include "platform/ui/Dialogs.h"

#include <cmath>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fuzz::FuzzCheck;
  if (size > 8192) return 0;
  static ui::ScriptedDialogsGuard boxes;
  boxes->Clear();
  const std::string input = fuzz::Text(data, size);
  const size_t nl = input.find('\n');
  const std::string mode = nl == std::string::npos ? input : input.substr(0, nl);
  const std::string path = fuzz::WorkFolder() + "/import.txt";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (nl != std::string::npos) out << input.substr(nl + 1);
  }
  TTextIo io;
  io.Delimiter = mode;
  std::vector<std::string> log;
  try {
    if (!io.Open(path, &log, true)) return 0;
  } catch (const EConvertError&) {  // a width that is not "n" or "n.d"
    return 0;
  }
  FuzzCheck(io.FieldCount() <= TTextIo::kMaxFields + 1, "at most the format's fields");
  int rows = 0;
  while (io.Read()) {
    FuzzCheck(++rows <= 10000, "reading ends");
    for (const auto& f : io.Fields()) {
      for (const char* kind : {"C", "I", "F", "D"}) {
        TTextValue v;
        io.GetField(f.name, kind, v);
        v.AsString();
        long long whole = v.AsInteger();
        if (v.kind == TTextValue::Kind::Float && std::isfinite(v.number))
          FuzzCheck(std::fabs(v.number) < 0x1p63 ? whole == static_cast<long long>(v.number) : whole == 0,
                    "a number read as a whole number: " + std::to_string(v.number));
        v.AsFloat();
      }
    }
  }
  io.Close();
  return 0;
}
