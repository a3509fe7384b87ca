# Two commands for a new user: `make run` and `make test`.
BUILD ?= build
PREFIX ?= /usr/local
DATA ?= data
CMAKE_FLAGS ?=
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

.PHONY: all build run test bench fuzz trials install clean

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD)

run: build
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

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
