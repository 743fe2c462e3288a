# Entry points for people and CI. Everything is built with CMake; this file
# only strings the steps together.
#   make demo                  set up, build, run the programs on examples/
#   make test                  set up, build, run every test suite, then again
#                              under the address and undefined-behaviour sanitizers
#   make install PREFIX=DIR    programs in DIR/bin, data in DIR/share/vyk
#   make clean                 remove the build folders

JOBS ?= $(shell nproc 2>/dev/null || echo 4)
PREFIX ?= /usr/local
BUILD := build
ASAN_BUILD := build-asan
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
DEMO_DIR := $(BUILD)/demo

.PHONY: all setup build demo test test-asan install clean

all: build

setup:
	bash tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	@echo "== halvune --help"
	$(BUILD)/halvune --help
	@echo "== sorvan --version"
	$(BUILD)/sorvan --version
	@echo "== INI run of examples/hello.vyk (in $(DEMO_DIR))"
	rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR) && cp examples/hello.vyk $(DEMO_DIR)/
	cd $(DEMO_DIR) && ../halvune -ini -interaction=nonstopmode hello.vyk </dev/null || \
	  echo "demo: the INI run stopped early (status $$?); parts of the engine are still being built, so this is expected for now."
	@echo "== done; the transcript, if any, is $(DEMO_DIR)/hello.log"

test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	$(MAKE) --no-print-directory test-asan

# The same suites built with -DVYK_SANITIZE=ON (address and undefined
# behaviour sanitizers) in their own folder.
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_FLAGS) -DVYK_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure

# The install prefix is compiled into the programs (their default search
# path), so the build is configured with it before installing.
install: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX="$(abspath $(PREFIX))"
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix "$(abspath $(PREFIX))"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
