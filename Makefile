# Two commands for a new user: `make run` and `make test`.
BUILD ?= build
# `make deb`: a build of the programs alone with Debian's flags, packaged.
DEB_BUILD ?= build-deb
PREFIX ?= /usr/local
DATA ?= data
CMAKE_FLAGS ?=
# Parallel jobs of the build (`make run JOBS=2`); empty: Ninja's own choice.
JOBS ?=
BUILD_JOBS = $(if $(JOBS),-j$(JOBS))
# `make fuzz`: a clang build with libFuzzer, each target run this many seconds.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

# `make trials`: the kill, damaged-file and full-disk trials, the kill,
# fault-injection and concurrency trials of the full screen, then the fuzz
# run (each fuzz target TRIALS_FUZZ_SECONDS seconds). Not part of `make test`.
# The TRIALS_* options go to the full-screen trials, e.g. for a quick run:
#   make trials TRIALS_SCREEN_KILLS="--tasks 500 --kills 5" TRIALS_FAULTS="--stride 7"
TRIALS_FUZZ_SECONDS ?= 60
TRIALS_SCREEN_KILLS ?=
TRIALS_FAULTS ?=
TRIALS_CONCURRENCY ?=

.PHONY: all build programs run test bench fuzz trials screenshots install deb clean

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) $(BUILD_JOBS)

# What runs and no more: the programs, the help file, the manual pages.
programs: $(BUILD)/build.ninja
	cmake --build $(BUILD) $(BUILD_JOBS) --target programs

run: programs
	mkdir -p $(DATA)
	$(BUILD)/worklark -c -d$(DATA)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

bench: build
	for b in $(BUILD)/bench_*; do [ -x "$$b" ] && "$$b"; done; true

fuzz:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DWORKLARK_LIBFUZZER=ON $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) --target fuzz_targets
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Every trial runs even when an earlier one failed; the status says whether any did.
trials: build
	status=0; \
	BUILD=$(BUILD) trials/kills.sh || status=1; \
	trials/damaged.sh || status=1; \
	BUILD=$(BUILD) trials/full_disk.sh || status=1; \
	BUILD=$(BUILD) trials/screen_kills.sh $(TRIALS_SCREEN_KILLS) || status=1; \
	BUILD=$(BUILD) trials/faults.sh $(TRIALS_FAULTS) || status=1; \
	BUILD=$(BUILD) trials/concurrency.sh $(TRIALS_CONCURRENCY) || status=1; \
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(TRIALS_FUZZ_SECONDS) || status=1; \
	exit $$status

# `make screenshots`: the README's pictures of the real program in an xterm
# under Xvfb, written to doc/screenshots/.
screenshots: build
	tools/screenshots.sh $(BUILD) doc/screenshots

install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

# Compiler and linker flags as Debian builds its packages (hardening
# included); CMake's build type None adds none of its own.
deb:
	CXXFLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) \
	$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)" \
	LDFLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" \
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=None $(CMAKE_FLAGS)
	cmake --build $(DEB_BUILD) $(BUILD_JOBS) --target programs
	cd $(DEB_BUILD) && cpack -G DEB
	@ls $(DEB_BUILD)/worklark_*.deb

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
