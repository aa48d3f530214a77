# Thin wrapper over CMake; `make play` and `make test` also install missing packages.
#   make play    build (BUILD) and start the game in a window
#   make test    the formatting check, then the suite twice: in the normal build (BUILD) and under AddressSanitizer and
#                UndefinedBehaviorSanitizer (ASAN_BUILD); warnings are errors in both
# The same builds as CMake presets: cmake --preset dev | release | asan-ubsan (CMakePresets.json).
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
SANITIZE := -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
ASAN_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWS_WERROR=ON \
	"-DCMAKE_C_FLAGS=$(SANITIZE)" "-DCMAKE_CXX_FLAGS=$(SANITIZE)" \
	"-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" \
	"-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined"
CTEST_FLAGS := --output-on-failure -j $(JOBS)

.PHONY: deps configure build play test test-normal test-asan bench format-check clean

deps:
	@bash scripts/install-deps.sh

# A player's build keeps the warning setting it has (off in a new folder: another compiler's new
# warning must not stop someone from playing); the test targets switch it on.
configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/wordsight

test: format-check test-normal test-asan

test-normal: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DWS_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest $(CTEST_FLAGS) --timeout 300

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) $(ASAN_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest $(CTEST_FLAGS) --timeout 600

bench: build
	@bash scripts/install-deps.sh bench
	bash bench/run.sh $(BUILD)

# Formatting check of the files changed since BASE (default: all tracked C++ files); part of make test.
format-check: deps
	@bash scripts/check-format.sh $(BASE)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
