// Runs a fuzz target without a fuzzing engine, so that it runs as an
// ordinary test: every file of a seed corpus, then a fixed number of
// deterministic mutations of each seed. The same corpus always gives the
// same inputs, so a failure found here is found again on every run.
//
//   fuzz_<target> CORPUS [MUTATIONS]
//
// CORPUS is a directory (all its regular files, by name) or one file (to
// replay an input). MUTATIONS per seed defaults to 200. When an input
// crashes, fails a check or hangs, it is written to fuzz-crash-<target> in
// the current directory before the process dies.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Present when a sanitizer is linked in: called before it ends the process.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace {

constexpr int DEFAULT_MUTATIONS = 200;
constexpr size_t MAX_INPUT_SIZE = 1 << 16;
constexpr unsigned HANG_SECONDS = 10;  // one input; each should take milliseconds

struct Seed {
  std::string name;
  std::vector<uint8_t> bytes;
};

// The input being run, for the crash report (read by signal handlers, so
// plain data prepared before the run).
const uint8_t *current_data = nullptr;
size_t current_size = 0;
char current_label[512];
char crash_path[256];

void write_all(int fd, const void *bytes, size_t count) {
  const char *p = static_cast<const char *>(bytes);
  while (count > 0) {
    ssize_t n = write(fd, p, count);
    if (n <= 0) return;
    p += n;
    count -= static_cast<size_t>(n);
  }
}

// Saves the current input and says which it was. Async-signal-safe.
void report_current_input() {
  if (!current_data && current_size == 0) return;
  int fd = open(crash_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) {
    write_all(fd, current_data, current_size);
    close(fd);
  }
  const char head[] = "fuzz driver: failing input ";
  write_all(2, head, sizeof head - 1);
  write_all(2, current_label, strlen(current_label));
  const char middle[] = ", saved as ";
  write_all(2, middle, sizeof middle - 1);
  write_all(2, crash_path, strlen(crash_path));
  write_all(2, "\n", 1);
}

void on_fatal_signal(int signal_number) {
  if (signal_number == SIGALRM) {
    const char text[] = "fuzz driver: input did not finish in time (hang)\n";
    write_all(2, text, sizeof text - 1);
  }
  report_current_input();
  // SA_RESETHAND restored the default action; SIGALRM's default ends the process too.
  raise(signal_number == SIGALRM ? SIGABRT : signal_number);
}

void install_handlers(bool sanitized) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_fatal_signal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGABRT, &action, nullptr);
  sigaction(SIGALRM, &action, nullptr);
  // A sanitizer reports faults itself, with more to say; it calls back first.
  if (!sanitized) {
    sigaction(SIGSEGV, &action, nullptr);
    sigaction(SIGBUS, &action, nullptr);
    sigaction(SIGFPE, &action, nullptr);
    sigaction(SIGILL, &action, nullptr);
  }
}

// splitmix64: small, fast and the same everywhere.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

uint64_t name_hash(const std::string &text) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Values that tend to sit on boundaries: lengths, links, flags, escapes.
const uint8_t INTERESTING_BYTES[] = {0, 1, 2, 0x1B, '\n', '\r', ' ', '0', '9', ';', '[', '~',
                                     0x7F, 0x80, 0xC3, 0xE2, 0xFE, 0xFF};
const uint16_t INTERESTING_WORDS[] = {0, 1, 2, 7, 8, 9, 0x7F, 0x80, 0xFF, 0x100, 0x7FFE, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};

void mutate_once(std::vector<uint8_t> &bytes, const std::vector<Seed> &seeds, Random &random) {
  size_t size = bytes.size();
  switch (random.below(12)) {
    case 0:  // flip a bit
      if (size) bytes[random.below(size)] ^= static_cast<uint8_t>(1u << random.below(8));
      break;
    case 1:  // a random byte
      if (size) bytes[random.below(size)] = static_cast<uint8_t>(random.next());
      break;
    case 2:  // a boundary byte
      if (size) bytes[random.below(size)] = INTERESTING_BYTES[random.below(sizeof INTERESTING_BYTES)];
      break;
    case 3: {  // a boundary 16-bit value, little-endian (links, counts)
      if (size < 2) break;
      uint16_t word = INTERESTING_WORDS[random.below(sizeof INTERESTING_WORDS / sizeof INTERESTING_WORDS[0])];
      if (random.below(3) == 0) word = static_cast<uint16_t>(random.below(300));
      size_t at = random.below(size - 1);
      bytes[at] = static_cast<uint8_t>(word);
      bytes[at + 1] = static_cast<uint8_t>(word >> 8);
      break;
    }
    case 4: {  // erase a range
      if (!size) break;
      size_t at = random.below(size);
      size_t count = 1 + random.below(std::min<size_t>(size - at, 64));
      bytes.erase(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + count));
      break;
    }
    case 5: {  // insert random bytes
      size_t at = random.below(size + 1);
      size_t count = 1 + random.below(16);
      std::vector<uint8_t> extra(count);
      for (uint8_t &b : extra) b = static_cast<uint8_t>(random.next());
      bytes.insert(bytes.begin() + static_cast<long>(at), extra.begin(), extra.end());
      break;
    }
    case 6: {  // copy a chunk of the input over another place
      if (size < 2) break;
      size_t from = random.below(size);
      size_t to = random.below(size);
      size_t count = 1 + random.below(std::min<size_t>({size - from, size - to, 200}));
      std::vector<uint8_t> chunk(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
      std::copy(chunk.begin(), chunk.end(), bytes.begin() + static_cast<long>(to));
      break;
    }
    case 7: {  // insert a copy of a chunk of the input
      if (!size) break;
      size_t from = random.below(size);
      size_t count = 1 + random.below(std::min<size_t>(size - from, 64));
      std::vector<uint8_t> chunk(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(from + count));
      bytes.insert(bytes.begin() + static_cast<long>(random.below(size + 1)), chunk.begin(), chunk.end());
      break;
    }
    case 8:  // truncate
      if (size) bytes.resize(random.below(size));
      break;
    case 9: {  // splice: the tail from another seed
      const Seed &other = seeds[random.below(seeds.size())];
      size_t at = random.below(size + 1);
      size_t from = random.below(other.bytes.size() + 1);
      bytes.resize(at);
      bytes.insert(bytes.end(), other.bytes.begin() + static_cast<long>(from), other.bytes.end());
      break;
    }
    case 10: {  // another seed's bytes at the same place (same layouts mix well)
      const Seed &other = seeds[random.below(seeds.size())];
      size_t common = std::min(size, other.bytes.size());
      if (!common) break;
      size_t at = random.below(common);
      size_t count = 1 + random.below(std::min<size_t>(common - at, 400));
      std::copy(other.bytes.begin() + static_cast<long>(at), other.bytes.begin() + static_cast<long>(at + count),
                bytes.begin() + static_cast<long>(at));
      break;
    }
    default: {  // add or subtract a little at a byte
      if (size) bytes[random.below(size)] += static_cast<uint8_t>(random.below(9) - 4);
      break;
    }
  }
  if (bytes.size() > MAX_INPUT_SIZE) bytes.resize(MAX_INPUT_SIZE);
}

std::vector<uint8_t> read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool is_directory(const std::string &path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The regular files of a directory, by name.
std::vector<Seed> read_corpus(const std::string &path) {
  std::vector<Seed> seeds;
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    seeds.push_back({path, read_bytes(path)});
    return seeds;
  }
  DIR *directory = opendir(path.c_str());
  if (!directory) return seeds;
  while (dirent *entry = readdir(directory)) {
    std::string full = path + "/" + entry->d_name;
    if (entry->d_name[0] == '.' || stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    seeds.push_back({entry->d_name, read_bytes(full)});
  }
  closedir(directory);
  std::sort(seeds.begin(), seeds.end(), [](const Seed &a, const Seed &b) { return a.name < b.name; });
  return seeds;
}

void run_one(const std::vector<uint8_t> &bytes, const std::string &seed, int mutation) {
  current_data = bytes.data();
  current_size = bytes.size();
  if (mutation < 0) snprintf(current_label, sizeof current_label, "seed %s", seed.c_str());
  else snprintf(current_label, sizeof current_label, "seed %s, mutation %d", seed.c_str(), mutation);
  alarm(HANG_SECONDS);
  LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  alarm(0);
  current_data = nullptr;
  current_size = 0;
}

std::string base_name(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: %s CORPUS [MUTATIONS]\n", argv[0]);
    return 2;
  }
  int mutations = DEFAULT_MUTATIONS;
  if (argc == 3) {
    char *end = nullptr;
    long value = strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || value < 0 || value > 1000000) {
      fprintf(stderr, "%s: MUTATIONS must be a number from 0 to 1000000\n", argv[0]);
      return 2;
    }
    mutations = static_cast<int>(value);
  }
  std::string target = base_name(argv[0]);
  snprintf(crash_path, sizeof crash_path, "fuzz-crash-%s", target.c_str());
  bool sanitized = __sanitizer_set_death_callback != nullptr;
  if (sanitized) __sanitizer_set_death_callback(report_current_input);
  install_handlers(sanitized);

  std::vector<Seed> seeds = read_corpus(argv[1]);
  if (seeds.empty()) {
    fprintf(stderr, "%s: no seed files in %s\n", argv[0], argv[1]);
    return 2;
  }
  // A replayed single file is run as it is.
  if (!is_directory(argv[1])) mutations = 0;

  auto start = std::chrono::steady_clock::now();
  long inputs = 0;
  for (const Seed &seed : seeds) {
    run_one(seed.bytes, seed.name, -1);
    ++inputs;
    Random random{name_hash(seed.name)};
    for (int m = 0; m < mutations; ++m) {
      std::vector<uint8_t> bytes = seed.bytes;
      int steps = 1 + static_cast<int>(random.below(4));
      for (int s = 0; s < steps; ++s) mutate_once(bytes, seeds, random);
      run_one(bytes, seed.name, m);
      ++inputs;
    }
  }
  long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  printf("%s: %zu seeds, %ld inputs, %lld ms\n", target.c_str(), seeds.size(), inputs, ms);
  return 0;
}
