// Writes the seed corpus of every fuzz target into DIRECTORY/<target>/, the
// same files on every run: FILES.RA, CONFIG.RA and journals as the program
// lays them out and writes them, and a few inputs for the targets that read
// their input as a script. Run by `scripts/fuzz.sh --seeds`.
//   make_fuzz_seeds DIRECTORY

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/support/ra_system.h"
#include "ra/little_endian.h"
#include "writeback/journal/journal_fields.h"
#include "writeback/journal/save_journal.h"

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

fs::path root;

void Write(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(root / target);
  std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fixed stream of bytes, the same on every run.
std::string Noise(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 16);
  }
  return bytes;
}

std::string Record(const std::string& name, std::uint16_t areaNum, std::uint32_t seed) {
  return fuzzing::Bytes(fuzzing::AreaRecordNamed(name, areaNum, seed));
}

void FilesRaSeeds() {
  // The last two bytes choose the count of records against the file's and
  // the blocks the scanner is fed.
  const std::string tail = std::string("\x05") + "\x03";
  const std::string unused(AreaRecordSize, '\0');
  Write("files_ra_scan", "empty", tail);
  Write("files_ra_scan", "unnumbered", Record("Uploads", 0, 1) + unused + Record("Games", 0, 3) + tail);
  Write("files_ra_scan", "numbered", Record("Uploads", 7, 1) + Record("Games", 3, 2) + unused + Record("Text", 12, 4) + tail);
  Write("files_ra_scan", "repeated-number", Record("Uploads", 7, 1) + Record("Games", 3, 2) + Record("Text", 7, 3) + tail);
  Write("files_ra_scan", "unnumbered-among-numbered", Record("Uploads", 7, 1) + Record("Games", 0, 2) + tail);
  Write("files_ra_scan", "cut-last-record", Record("Uploads", 7, 1) + Record("Games", 3, 2).substr(0, 100) + tail);
  Write("files_ra_scan", "counted-short", Record("Uploads", 7, 1) + Record("Games", 3, 2) + std::string("\x05") + "\x00");
}

void ConfigSeeds() {
  const std::string config = fuzzing::Bytes(fuzzing::SmallConfig(3));
  Write("config_ra", "small-system", config);
  Write("config_ra", "with-tail", config + "more bytes after the record");
  Write("config_ra", "short", config.substr(0, 3100));
  Write("config_ra", "empty", "");
  std::string lengths = config;
  lengths[config_field::FileBasePath] = '\xFF';
  lengths[config_field::MsgBasePath] = '\xFF';
  for (int i = 1; i <= config_field::ArchiverCount; ++i) {
    lengths[config_field::ArchiverTable + config_field::ArchiverEntry * static_cast<std::size_t>(i)] = '\xFF';
  }
  Write("config_ra", "length-bytes-too-large", lengths);
  ConfigRecord trailing = fuzzing::SmallConfig(0);
  fuzzing::PutPascalString(trailing, config_field::FileBasePath, config_field::FileBasePathField, "C:\\FILEBASE\\");
  Write("config_ra", "base-with-backslash", fuzzing::Bytes(trailing));
  ConfigRecord relative = fuzzing::SmallConfig(0);
  fuzzing::PutPascalString(relative, config_field::FileBasePath, config_field::FileBasePathField, "filebase");
  Write("config_ra", "relative-base", fuzzing::Bytes(relative));
  ConfigRecord unmapped = fuzzing::SmallConfig(0);
  fuzzing::PutPascalString(unmapped, config_field::FileBasePath, config_field::FileBasePathField, "D:\\FILEBASE");
  Write("config_ra", "unmapped-drive", fuzzing::Bytes(unmapped));
}

// Inputs that the targets read as a script of choices.
void ScriptSeeds() {
  for (const std::size_t size : {16u, 64u, 256u, 1024u}) {
    for (const char* target : {"users_bbs", "dos_names", "terminal_keys"}) {
      Write(target, "noise-" + std::to_string(size), Noise(size, static_cast<std::uint32_t>(size)));
    }
  }
  Write("users_bbs", "zeros", std::string(128, '\0'));
  Write("users_bbs", "ones", std::string(128, '\xFF'));
  Write("dos_names", "words", "C:\\RA\\FILES\\..\\..\\ra/FDB1.HDR\\x" + Noise(40, 5));
  // Key bytes first, the choices that feed them and let time pass after.
  const std::string keys =
      "\x1b[A\x1b[1;5C\x1bOP\x1b[[A\x1b[15~\x1b[3;2~\xc3\xa9\xe2\x96\x91\x03\x1b\x1b[Z\x7f\r\n\x1b";
  Write("terminal_keys", "sequences", keys + std::string(8, '\0') + std::string(8, '\x04'));
  Write("terminal_keys", "sequences-with-waits", keys + keys + Noise(32, 9));
  // The target takes its choices from the input's end and its strings from
  // the front, each string ended by a backslash and one more byte: here one
  // sequence of the terminal's own and a wait of 100 ms, then the
  // sequence's bytes and an arrow key fed, then a look at the keys.
  Write("terminal_keys", "terminal-sequence",
        std::string("[1;2Q\\x") + "\x1b[1;2Q\\x" + "\x1b[A\\x" + std::string("\x04\x00\x00\x63\x00\x02\x01", 7));
}

std::string Unsigned(const std::string& text) {
  std::string bodies;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    const std::size_t crc = line.rfind(std::string(journal_fields::ChecksumLead));
    bodies += line.substr(0, crc) + "\n";
  }
  return bodies;
}

// The journal of `plan` after each of its steps, as a save writes it.
void JournalSeeds(const std::string& name, const SavePlan& plan) {
  SaveJournal journal;
  journal.plan = plan;
  Write("journal", name + "-plan", std::string(1, '\0') + FormatJournal(journal));
  for (const SaveStepRow& row : SaveTable()) {
    if (row.entry.empty() || !Applies(row, plan)) continue;
    JournalEntry entry;
    entry.step = row.step;
    if (row.values == EntryValues::Names && row.kind) {
      const std::string kind(FdbKindName(*row.kind));
      entry.values = {"FDB3." + kind, "fdb7." + kind};
    } else if (row.keeps != nullptr) {
      // The copy, the new file written beside it, and the live file as it
      // was when it was settled.
      entry.values = KeptCopyValues(KeptCopy{8128, 0x5A0C3E71});
      const PreparedFile prepared{KeptCopy{8128, 0x6B0A3E72}, 8, 7, 0, 0,
                                  FileIdentity{1234, 8128, 1700000000000000000, 1700000000000000001}};
      for (std::string& value : PreparedFileValues(prepared)) entry.values.push_back(std::move(value));
    } else if (row.values == EntryValues::Written) {
      entry.values = KeptCopyValues(KeptCopy{504, 0x3C0E5A17});
      if (row.step == SaveStepId::ReplaceUsersBbs || row.step == SaveStepId::ReplaceConfigRa) {
        for (std::string& value : FileIdentityValues("file", FileIdentity{5678, 504, 1700000000100000000,
                                                                          1700000000100000002})) {
          entry.values.push_back(std::move(value));
        }
      }
    }
    std::vector<JournalEntry> entries = {entry};
    // The copy pass's batch, begun and copied, with a size for each copy.
    if (!row.parts.empty() && plan.CopiesAnyArea()) {
      JournalBatch batch{1, plan.positions.size(), false, {}};
      entries.push_back(JournalEntry{row.step, BatchValues(batch), true});
      batch.copied = true;
      for (const PlannedPosition& position : plan.positions) {
        if (position) batch.sizes.insert(batch.sizes.end(), {4620, 880, 0});
      }
      entries.push_back(JournalEntry{row.step, BatchValues(batch), true});
    }
    for (const JournalEntry& made : entries) {
      if (AddEntry(journal, made)) {
        std::fprintf(stderr, "make_fuzz_seeds: the journal refuses its own entry %s\n",
                     std::string(row.entry).c_str());
        std::exit(1);
      }
    }
  }
  const std::string text = FormatJournal(journal);
  Write("journal", name + "-done", std::string(1, '\0') + text);
  Write("journal", name + "-cut-entry", std::string(1, '\0') + text.substr(0, text.size() - 10));
  Write("journal", name + "-unsigned", std::string(1, '\1') + Unsigned(text));
}

void JournalSeeds() {
  SavePlan numbered;
  numbered.raHome = "C:\\RA\\";
  numbered.fileBase = "C:\\RA\\FILEBASE\\";
  numbered.numbersAreas = true;
  numbered.filesRdxThere = true;
  numbered.positions = {MovedArea{2, 7}, std::nullopt, MovedArea{1, 3}};
  numbered.savedAt = "2024-03-01 21:15:02";
  numbered.users.directory = "C:\\RA\\MSGBASE\\";
  numbered.failedScan.from = 7;
  numbered.failedScan.to = 1;
  // Lower-case names in the home, the message base and HDR.
  numbered.lowerCaseNames.home = true;
  numbered.lowerCaseNames.messageBase = true;
  numbered.lowerCaseNames.kinds[0] = true;
  JournalSeeds("numbered", numbered);

  SavePlan plain;
  plain.fileBase = "D:\\MY FILES\\%BASE\\";
  plain.positions = {MovedArea{2, 2}, MovedArea{1, 1}};
  plain.savedAt = "1999-12-31 23:59:60";
  JournalSeeds("plain", plain);

  Write("journal", "version-1", std::string(1, '\0') + std::string(journal_fields::FirstLinePrefix) + "1\nhome C:\\RA\\\n");
  Write("journal", "version-2",
        std::string(1, '\0') + std::string(journal_fields::FirstLinePrefix) + "2 crc=F8F6B082\nhome C:\\RA\\ crc=5CE79966\n");
  Write("journal", "not-a-journal", std::string(1, '\1') + "hello\nworld\n");
  Write("journal", "empty", std::string(1, '\0'));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  root = argv[1];
  FilesRaSeeds();
  ConfigSeeds();
  ScriptSeeds();
  JournalSeeds();
  return 0;
}
