# Everyday commands. Each one installs what is missing first (scripts/setup.sh): `make run` only
# what building and running need, the others also what testing and packaging add.
#   make run [FILE=path]   build, serve the editor page locally over HTTPS, start the notepad
#   make test              every test, then the core again under ASan + UBSan, the core for Windows
#                          under wine, then a short fuzz run
#   make test-windows      the core and its tests cross-built for Windows (mingw-w64), run under wine
#   make fuzz              each fuzzer (call messages, text encodings) for FUZZ_SECONDS (default 60)
#   make bench             benchmarks, table in bench/results.md
#   make package           the Debian package from a release build, checked by lintian
#   make lint              ESLint on the editor page
#   make format            lays out the C++ (clang-format), the page's JavaScript (Prettier) and
#                          the Python (black)

CERTS := build/certs
CERT := $(CERTS)/localhost-cert.pem
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_DIR := build/fuzz
PACKAGE_DIR := build/package
VERSION := $(shell sed -n 's/^project.tessavin-notepad VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)

.PHONY: setup setup-run test test-ci test-asan test-windows fuzz check-format build run bench package lint format clean

setup:
	@bash scripts/setup.sh

setup-run:
	@bash scripts/setup.sh run

$(CERT):
	@bash scripts/make-cert.sh $(CERTS)

build: setup $(CERT)
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)

test: check-format test-ci test-asan test-windows
	$(MAKE) fuzz FUZZ_SECONDS=15

test-ci: build
	ctest --preset ci -j $(JOBS)

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The core for 64-bit Windows: its libraries built from Debian's sources (unpacked under
# build/windows-sources), its tests run under wine in a prefix of its own (build/windows-cross/
# wineprefix, made on first use), without a display.
test-windows: setup
	cmake --preset windows-cross
	cmake --build --preset windows-cross -j $(JOBS)
	ctest --preset windows-cross -j $(JOBS)

# Each fuzzer runs FUZZ_SECONDS: the page call message decoding (seeds in fuzz/corpus) and a
# file's bytes read and written back in their encoding (seeds in fuzz/text-corpus). Corpora grow
# in $(FUZZ_DIR)/corpus-<fuzzer>/; a failing input is written to $(FUZZ_DIR)/artifacts/ (run the fuzzer
# on that file alone to replay it).
FUZZERS := call_message_fuzzer:fuzz/corpus text_encoding_fuzzer:fuzz/text-corpus
fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/artifacts
	set -e; for entry in $(FUZZERS); do \
		fuzzer=$${entry%%:*}; seeds=$${entry#*:}; \
		mkdir -p $(FUZZ_DIR)/corpus-$$fuzzer; cp $$seeds/* $(FUZZ_DIR)/corpus-$$fuzzer/; \
		$(FUZZ_DIR)/$$fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
			-artifact_prefix=$(FUZZ_DIR)/artifacts/ -print_final_stats=1 $(FUZZ_DIR)/corpus-$$fuzzer; \
	done

# FILE reaches the recipe through the environment (make exports what the command line sets), so
# spaces, quotes and accents in it reach the notepad as typed.
run: setup-run $(CERT)
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	bash scripts/run-local.sh "$$FILE"

bench: setup $(CERT)
	bash scripts/bench.sh

# The release preset (the maker's editor address), without the benchmarks; `ctest --preset ci`
# (make test) packs the ci build the same way and checks what it makes (tests/package/).
package: setup
	cmake --preset release -B $(PACKAGE_DIR) -DNOTEPAD_BUILD_BENCH=OFF
	cmake --build $(PACKAGE_DIR) -j $(JOBS) --target package
	lintian --display-info --fail-on error,warning,info \
		$(PACKAGE_DIR)/tessavin-notepad_$(VERSION)_$$(dpkg --print-architecture).deb
	@echo "package: $(PACKAGE_DIR)/tessavin-notepad_$(VERSION)_$$(dpkg --print-architecture).deb"

lint: setup
	cd page && npm run --silent lint

format: setup
	git ls-files '*.cpp' '*.hpp' '*.h' '*.c' | xargs clang-format -i
	cd page && npm run --silent format
	black --quiet .

check-format: setup
	git ls-files '*.cpp' '*.hpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
	cd page && npm run --silent check-format && npm run --silent lint
	black --check --quiet .

clean:
	rm -rf build
