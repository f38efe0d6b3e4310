# Thin wrapper: set-up, build, run, test, format, lint. The real build is CMake (see CMakePresets.json).
PRESET ?= release
BUILD := build/$(PRESET)
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test bench fuzz format format-check lint clean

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

# The fuzz targets (fuzz/), built apart with clang and the sanitizers; each runs SECONDS seconds.
SECONDS ?= 60
fuzz: setup
	@CC=clang-14 CXX=clang++-14 cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build/fuzz -j $(JOBS)
	@bash fuzz/run build/fuzz $(SECONDS)

# Every C++ file of the project, rewritten in place in the style of .clang-format. The style is tuned for
# Debian's clang-format 14; another version may lay a few lines out differently.
CLANG_FORMAT ?= $(or $(shell command -v clang-format-14),clang-format)
FORMAT_DIRS := $(wildcard src tests bench fuzz content/tools tools server)
FORMAT_FILES = $(shell find $(FORMAT_DIRS) -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) | sort)

format: setup
	@$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check: setup
	@command -v $(CLANG_FORMAT) >/dev/null || { echo "format-check: $(CLANG_FORMAT) is not installed"; exit 1; }
	@bad=$$(printf '%s\n' $(FORMAT_FILES) | xargs -P $(JOBS) -I{} sh -c '$(CLANG_FORMAT) --dry-run -Werror "{}" >/dev/null 2>&1 || echo "{}"' | sort); \
	if [ -n "$$bad" ]; then echo "format-check: not formatted (run make format):"; echo "$$bad"; exit 1; fi

# clang-tidy (.clang-tidy) over every project source with the release build's compile database,
# in parallel; any finding fails. The build's precompiled header is GCC's, which clang cannot
# read, so the lint reads a copy of the database without it (the header is only a speed-up).
RUN_CLANG_TIDY ?= $(or $(shell command -v run-clang-tidy-14),run-clang-tidy)
LINT_DIR := build/release/lint
LINT_SOURCES := ^$(CURDIR)/(src|tests|bench|fuzz|content/tools|tools|server)/

lint: setup
	@cmake --preset release >/dev/null
	@mkdir -p $(LINT_DIR)
	@sed -E 's# -Winvalid-pch##g; s# -include [^ ]*/cmake_pch\.hxx##g' build/release/compile_commands.json \
		> $(LINT_DIR)/compile_commands.json
	@$(RUN_CLANG_TIDY) -p $(LINT_DIR) -quiet -j $(JOBS) '$(LINT_SOURCES)' > $(LINT_DIR)/report.txt 2>&1; status=$$?; \
	sed -i -E 's/\x1b\[[0-9;]*m//g' $(LINT_DIR)/report.txt; \
	grep -vE '^(clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter)' \
		$(LINT_DIR)/report.txt || true; \
	if [ $$status -ne 0 ]; then echo "lint: findings above (whole report: $(LINT_DIR)/report.txt)"; exit 1; fi; \
	echo "lint: clean"

clean:
	@rm -rf build
