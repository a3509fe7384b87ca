// An export's output file: replaced whole or not at all, and a device or
// FIFO written in place, never removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "open_formats_fixture.h"
#include "platform/output_file.h"

class OutputFileTest : public OpenFormatsTest {
 protected:
  int run(const std::string &arguments, std::string *output) {
    return run_command(built_program("worklark-export") + " -D '" + dir + "' " + arguments + " 2>&1", output);
  }
  // What the directory holds besides the files the test made.
  int entries() {
    std::string listing;
    run_command("ls -A '" + dir + "' | wc -l", &listing);
    return atoi(listing.c_str());
  }
  std::vector<TaskShape> many_shapes() {
    std::vector<TaskShape> shapes;
    for (int i = 0; i < 20; ++i) shapes.push_back(sample_shapes()[0]);
    return shapes;
  }
};

TEST_F(OutputFileTest, AFailedWriteLeavesTheOldFileWhole) {
  const std::string old = "the old export\n";
  std::string file = path("out.json");
  write_file_bytes(file, std::vector<unsigned char>(old.begin(), old.end()));
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  int before = entries();
  // A failed write, a failed sync: each in turn.
  for (int kind = 0; kind < 2; ++kind) {
    if (kind == 0) fault_fail_nth_write(1);
    if (kind == 1) fault_fail_nth_sync(1);
    std::string error, bytes(5000, 'x');
    EXPECT_EQ(write_output_file(file, bytes.data(), static_cast<long>(bytes.size()), &error), -1) << kind;
    EXPECT_NE(error.find("out.json"), std::string::npos) << error;
    fault_reset();
    EXPECT_EQ(read_file_bytes(file), std::vector<unsigned char>(old.begin(), old.end())) << kind;
    EXPECT_EQ(entries(), before) << "a scratch file was left";
  }
  // The program under a file-size limit, as on a full disk.
  make_folder("WORK", many_shapes());
  before = entries();
  std::string output;
  EXPECT_EQ(run_command("ulimit -f 1; " + built_program("worklark-export") + " -D '" + dir + "' WORK --format json -o '" +
                            file + "' 2>&1",
                        &output),
            1);
  EXPECT_NE(output.find("File too large"), std::string::npos) << output;
  EXPECT_EQ(read_file_bytes(file), std::vector<unsigned char>(old.begin(), old.end()));
  EXPECT_EQ(entries(), before);
  // Written whole, it keeps the old file's permissions.
  ASSERT_EQ(run("WORK --format json -o '" + file + "'", &output), 0) << output;
  struct stat seen;
  ASSERT_EQ(stat(file.c_str(), &seen), 0);
  EXPECT_EQ(seen.st_mode & 0777, 0640u);
  EXPECT_GT(seen.st_size, 1024);
}

// The new file is in place, but until its directory is synced a power cut
// may bring the old one back: that is said, not taken for success.
TEST_F(OutputFileTest, AFailedSyncOfTheDirectoryAfterTheRenameIsAFailure) {
  std::string file = path("out.json"), error, bytes(100, 'x');
  fault_fail_nth_sync(2);  // the file's own sync is the first
  EXPECT_EQ(write_output_file(file, bytes.data(), static_cast<long>(bytes.size()), &error), -1);
  fault_reset();
  EXPECT_NE(error.find(dir), std::string::npos) << error;
  EXPECT_EQ(read_file_bytes(file), std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

TEST_F(OutputFileTest, ALinkKeepsPointingAtTheNewFile) {
  make_folder("WORK", sample_shapes());
  write_file_bytes(path("real.csv"), {'o', 'l', 'd'});
  ASSERT_EQ(symlink("real.csv", path("link.csv").c_str()), 0);
  std::string output;
  ASSERT_EQ(run("WORK --format csv -o '" + path("link.csv") + "'", &output), 0) << output;
  struct stat seen;
  ASSERT_EQ(lstat(path("link.csv").c_str(), &seen), 0);
  EXPECT_TRUE(S_ISLNK(seen.st_mode));
  EXPECT_GT(file_length(path("real.csv")), 100);
}

TEST_F(OutputFileTest, DevicesAndFifosAreWrittenInPlaceAndNeverRemoved) {
  make_folder("WORK", sample_shapes());
  std::string output, expected;
  ASSERT_EQ(run("WORK --format csv", &expected), 0);
  // A FIFO with a reader: the reader gets the export, the FIFO stays.
  std::string fifo = path("pipe"), got = path("got.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(run_command("(cat '" + fifo + "' > '" + got + "' &) ; " + built_program("worklark-export") + " -D '" + dir +
                            "' WORK --format csv -o '" + fifo + "' && sleep 0.2",
                        &output),
            0)
      << output;
  std::vector<unsigned char> read_back = read_file_bytes(got);
  EXPECT_EQ(std::string(read_back.begin(), read_back.end()), expected);
  struct stat seen;
  ASSERT_EQ(lstat(fifo.c_str(), &seen), 0);
  EXPECT_TRUE(S_ISFIFO(seen.st_mode));
  // A device that is full: the failure is said, the device stays.
  EXPECT_EQ(run("WORK --format json -o /dev/full", &output), 1);
  EXPECT_NE(output.find("/dev/full: No space left on device"), std::string::npos) << output;
  ASSERT_EQ(stat("/dev/full", &seen), 0);
  EXPECT_TRUE(S_ISCHR(seen.st_mode));
  ASSERT_EQ(run("WORK --format json -o /dev/null", &output), 0) << output;
  ASSERT_EQ(stat("/dev/null", &seen), 0);
  EXPECT_TRUE(S_ISCHR(seen.st_mode));
}
