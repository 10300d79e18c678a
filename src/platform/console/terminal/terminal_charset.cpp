#include "platform/console/terminal/terminal_charset.h"

#include <langinfo.h>
#include <strings.h>

namespace quorvel {

TerminalCharset LocaleCharset() {
  // glibc names it "UTF-8"; other C libraries have been seen to say "utf8".
  const char* codeset = nl_langinfo(CODESET);
  if (codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0)) {
    return TerminalCharset::Utf8;
  }
  return TerminalCharset::Ascii;
}

}  // namespace quorvel
