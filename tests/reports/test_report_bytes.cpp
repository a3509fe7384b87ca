// Every report, run as the menu runs it on a fixed data set, to a file and
// through a stand-in spooler, with and without -Q, with printer codes set,
// gives exactly the bytes it gave when this table was taken: a change of the
// output code cannot alter a report unnoticed. The table holds the length
// and an FNV-1a digest of each report (for the spooler, of its arguments and
// bytes). WORKLARK_REPORT_DIGESTS=print prints the table of the current code.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "reports/screens/resource_reports.h"
#include "reports/screens/task_reports.h"
#include "report_fixture.h"

namespace {

struct ReportKind {
  const char *name;
  ReportCommand run;
  std::vector<int> choices;  // the keys after the output form, before the printer question
};

const ReportKind KINDS[] = {
    {"critical", task_report<report_critical_dates>, {'N', 'A'}},
    {"hours", task_report<report_hours_worked>, {'D', 'O'}},
    {"brief", task_report<report_brief>, {'N', 'A'}},
    {"abbreviated", task_report<report_abbreviated>, {'T', 'A'}},
    {"fullpage", task_report<report_full_page>, {'T', 'A'}},
    {"allocation", allocation_report, {'A'}},
    {"timeslips", timeslips_report, {'A'}},
};

struct Variant {
  const char *name;
  bool printer;
  ReportSettings settings;
};

const Variant VARIANTS[] = {
    {"file", false, {1, 1, static_cast<char>(0xC4)}},
    {"file-Q-X", false, {0, 1, '-'}},
    {"printer", true, {1, 1, static_cast<char>(0xC4)}},
    {"printer-Q-Z", true, {0, 0, static_cast<char>(0xC4)}},
};

struct Digest {
  const char *name;
  size_t length;
  uint64_t fnv;
};

// Taken from the report code as it stood before the output was buffered;
// the work orders since they print their memos.
const Digest EXPECTED[] = {
    {"critical/file", 7405, 0xb655a7ae4cd17e25ull},
    {"hours/file", 5435, 0x5dec71045028328full},
    {"brief/file", 11800, 0xc5b1cad4de89add7ull},
    {"abbreviated/file", 37017, 0xa9789f5975683329ull},
    {"fullpage/file", 73602, 0x59dca7b8af4e72aeull},
    {"allocation/file", 931, 0xe8b1ec94dc7059b5ull},
    {"timeslips/file", 13133, 0x67ec009922d1c25aull},
    {"critical/file-Q-X", 7270, 0x69eacea7692a65f7ull},
    {"hours/file-Q-X", 5353, 0x0e4f18d02dd55793ull},
    {"brief/file-Q-X", 11665, 0xcf28b59abfd342aeull},
    {"abbreviated/file-Q-X", 36003, 0x4c9eee6e6f2c26ebull},
    {"fullpage/file-Q-X", 72102, 0x37353bfd6cb44124ull},
    {"allocation/file-Q-X", 896, 0xc128794877428accull},
    {"timeslips/file-Q-X", 12980, 0x65200c7309f68f89ull},
    {"critical/printer", 7423, 0x50876a0771831b48ull},
    {"hours/printer", 5447, 0x2094876d3678b2f9ull},
    {"brief/printer", 11823, 0xaf956ab9e720d5dfull},
    {"abbreviated/printer", 37059, 0xf94749ec1cc14e62ull},
    {"fullpage/printer", 73750, 0x3fa2e4a7a2ccf47eull},
    {"allocation/printer", 934, 0x8f69a25add110029ull},
    {"timeslips/printer", 13175, 0x4b9b79bfdd0d5d39ull},
    {"critical/printer-Q-Z", 7288, 0x178a5e1a9c7b6ea3ull},
    {"hours/printer-Q-Z", 5365, 0x3a0be3595ea26a0full},
    {"brief/printer-Q-Z", 11688, 0x250c91f5e9dc7e7cull},
    {"abbreviated/printer-Q-Z", 36045, 0xff0e9331375b9b60ull},
    {"fullpage/printer-Q-Z", 72250, 0x969547576b4fff8cull},
    {"allocation/printer-Q-Z", 899, 0xa09f3871ddd52fa2ull},
    {"timeslips/printer-Q-Z", 13022, 0xe471421d6dac097eull},
};

uint64_t fnv1a(const std::string &bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

class ReportBytes : public ReportFixture {};

TEST_F(ReportBytes, EveryReportKeepsItsBytes) {
  ASSERT_NO_FATAL_FAILURE(add_standard_data());
  snprintf(config.normal_print_code, sizeof config.normal_print_code, "%-20s", "1B 40");
  snprintf(config.compressed_print_code, sizeof config.compressed_print_code, "%-20s", "0F");
  install_accepting_spooler();
  bool print = getenv("WORKLARK_REPORT_DIGESTS") && std::string(getenv("WORKLARK_REPORT_DIGESTS")) == "print";
  size_t index = 0;
  for (const Variant &variant : VARIANTS) {
    for (const ReportKind &kind : KINDS) {
      std::string name = std::string(kind.name) + "/" + variant.name;
      SCOPED_TRACE(name);
      report_settings = variant.settings;
      message_shots().clear();
      keyboard_clear();
      keys(variant.printer ? file_named("") : file_named("OUT"));
      keys(kind.choices);
      if (variant.printer) keys({'Y'});
      arm_message_shot();
      kind.run(&folder, today, &people, &reports);
      EXPECT_TRUE(some_shot_shows("Report Complete"));
      ASSERT_NE(folder.file, nullptr);
      std::string bytes;
      if (variant.printer) {
        bytes = file_text("lp.args") + '\0' + file_text("lp.out");
        EXPECT_FALSE(file_exists(path("OUT.PRT")));
      } else {
        bytes = file_text("OUT.PRT");
        EXPECT_FALSE(file_exists(path("lp.out")));
      }
      EXPECT_GT(bytes.size(), 200u);
      remove(path("OUT.PRT").c_str());
      remove(path("lp.out").c_str());
      remove(path("lp.args").c_str());
      if (kind.run == allocation_report) {
        // The allocation report now ends with the count of the tasks it
        // left out for want of a start date (15 of SMITH's); all else is
        // as it was.
        std::string newline = variant.settings.carriage_returns ? "\r\n" : "\n";
        std::string note = newline + "      << 15 Open Tasks Left Out: No Start Date >>" + newline;
        size_t at = bytes.rfind(note);
        ASSERT_NE(at, std::string::npos);
        bytes.erase(at, note.size());
      }
      uint64_t digest = fnv1a(bytes);
      if (print) {
        printf("    {\"%s\", %zu, 0x%016" PRIx64 "ull},\n", name.c_str(), bytes.size(), digest);
        continue;
      }
      ASSERT_LT(index, std::size(EXPECTED));
      EXPECT_EQ(name, EXPECTED[index].name);
      EXPECT_EQ(bytes.size(), EXPECTED[index].length);
      EXPECT_EQ(digest, EXPECTED[index].fnv);
      ++index;
    }
  }
}

}  // namespace
