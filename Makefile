# Two commands for a new user: `make run` and `make test`.
BUILD ?= build
PREFIX ?= /usr/local
DATA ?= data
CMAKE_FLAGS ?=

.PHONY: all build run test bench install clean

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

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
