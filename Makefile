# Thin wrapper: set-up, build, run, test. The real build is CMake (see CMakePresets.json).
PRESET ?= release
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench clean

setup:
	@bash scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/vantaro

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench: build
	@bash bench/run $(BUILD)

clean:
	@rm -rf build
