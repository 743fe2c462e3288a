# Entry points for people and CI. Everything is built with CMake; this file
# only strings the steps together.
#   make demo                  set up, build, make the base format (each program's
#                              default format, in the build's data folder) and run
#                              the programs on examples/ (sample.vyk: a PDF file of
#                              several pages, its fonts embedded subsets)
#   make test                  set up, build, run every test suite, then again
#                              under the address and undefined-behaviour sanitizers
#   make install PREFIX=DIR    programs in DIR/bin, data in DIR/share/vyk
#   make fuzz                  the fuzz targets (clang, sanitizers) and their smoke
#                              runs; long runs: docs/fuzzing.md
#   make clean                 remove the build folders

JOBS ?= $(shell nproc 2>/dev/null || echo 4)
PREFIX ?= /usr/local
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
DEMO_DIR := $(BUILD)/demo

.PHONY: all setup build demo check-pdf test test-asan fuzz install clean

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
	@echo "== the base format from macros/base.vyk (INI runs in $(DEMO_DIR))"
	rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR) && cp macros/base.vyk macros/hyphen-en.vyk $(DEMO_DIR)/
	cd $(DEMO_DIR) && ../halvune -ini -interaction=batchmode base.vyk </dev/null
	cd $(DEMO_DIR) && ../sorvan -ini -interaction=batchmode base.vyk </dev/null
	@echo "== installed as each program's default format in $(BUILD)/data"
	cp $(DEMO_DIR)/base.ofmt $(BUILD)/data/halvune.ofmt
	cp $(DEMO_DIR)/base.fmt $(BUILD)/data/sorvan.fmt
	@echo "== halvune examples/hello.vyk (normal run, default format)"
	cd $(DEMO_DIR) && ../halvune -interaction=nonstopmode $(CURDIR)/examples/hello.vyk </dev/null
	@echo "== sorvan examples/hello.vyk"
	cd $(DEMO_DIR) && ../sorvan -interaction=nonstopmode $(CURDIR)/examples/hello.vyk </dev/null
	@echo "== halvune examples/page.vyk: a page of blocks as DVI, checked by vykdvi"
	cd $(DEMO_DIR) && ../halvune -interaction=nonstopmode $(CURDIR)/examples/page.vyk </dev/null
	$(BUILD)/tools/vykdvi/vykdvi check $(DEMO_DIR)/page.dvi
	@echo "== halvune examples/sample.vyk: a document in the base format, a PDF file"
	cd $(DEMO_DIR) && ../halvune -interaction=nonstopmode $(CURDIR)/examples/sample.vyk </dev/null
	$(MAKE) --no-print-directory check-pdf PDF=$(DEMO_DIR)/sample.pdf
	@echo "== sorvan examples/sample.vyk (in $(DEMO_DIR)/sorvan)"
	mkdir -p $(DEMO_DIR)/sorvan
	cd $(DEMO_DIR)/sorvan && ../../sorvan -interaction=nonstopmode $(CURDIR)/examples/sample.vyk </dev/null
	$(MAKE) --no-print-directory check-pdf PDF=$(DEMO_DIR)/sorvan/sample.pdf
	@echo "== the same document as DVI (\\pdfmode=0), checked by vykdvi"
	printf '\\pdfmode=0 \\includefile $(CURDIR)/examples/sample.vyk\n' > $(DEMO_DIR)/sample-dvi.vyk
	cd $(DEMO_DIR) && ../halvune -interaction=nonstopmode sample-dvi.vyk </dev/null
	$(BUILD)/tools/vykdvi/vykdvi check $(DEMO_DIR)/sample-dvi.dvi
	@echo "== done; the transcripts, page.dvi, sample.pdf (its first page as sample-1.png) and sample-dvi.dvi are in $(DEMO_DIR)"

# The readers on a PDF file: every font an embedded subset, the text, the
# file's structure, and its first page rendered (PDF-1.png beside it).
check-pdf:
	pdffonts $(PDF)
	pdffonts $(PDF) | awk 'NR > 2 && ($$(NF-4) != "yes" || $$(NF-3) != "yes") { bad = 1 } END { if (bad) print "a font is not an embedded subset"; exit bad }'
	pdftotext -layout -l 1 $(PDF) - | head -n 12
	qpdf --check $(PDF)
	pdftoppm -r 60 -png -f 1 -l 1 $(PDF) $(basename $(PDF))

# CI: warnings are errors in both builds.
test: CMAKE_FLAGS += -DVYK_WERROR=ON
test: build
	ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure
	$(MAKE) --no-print-directory test-asan

# The same suites built with -DVYK_SANITIZE=ON (address and undefined
# behaviour sanitizers) in their own folder, as a debug build: the
# invariant checks and the node-kind checks are on.
test-asan: setup
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVYK_SANITIZE=ON -DVYK_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) -j $(JOBS) --output-on-failure

# The libFuzzer targets, built with clang and the sanitizers, and a smoke
# run of each from the committed corpus.
fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_FLAGS) -DCMAKE_CXX_COMPILER=clang++ -DVYK_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	ctest --test-dir $(FUZZ_BUILD) -R "fuzz\.smoke" -j $(JOBS) --output-on-failure

# The install prefix is compiled into the programs (their default search
# path), so the build is configured with it before installing.
install: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_INSTALL_PREFIX="$(abspath $(PREFIX))"
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix "$(abspath $(PREFIX))"
	@for f in $(BUILD)/data/halvune.ofmt $(BUILD)/data/sorvan.fmt; do \
	  if [ -f $$f ]; then install -m 644 $$f "$(abspath $(PREFIX))/share/vyk/"; fi; \
	done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
