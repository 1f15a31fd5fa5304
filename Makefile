# Everyday commands. Each one installs what is missing first (scripts/setup.sh).
#   make run [FILE=path]   build, serve the editor page locally over HTTPS, start the notepad
#   make test              every test, then the core again under ASan + UBSan, then a short fuzz run
#   make fuzz              fuzz the page call message decoding for FUZZ_SECONDS (default 60)
#   make bench             benchmarks, table in bench/results.md

CERTS := build/certs
CERT := $(CERTS)/localhost-cert.pem
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
FUZZ_DIR := build/fuzz

.PHONY: setup test test-ci test-asan fuzz check-format build run bench format clean

setup:
	@bash scripts/setup.sh

$(CERT):
	@bash scripts/make-cert.sh $(CERTS)

build: setup $(CERT)
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)

test: check-format test-ci test-asan
	$(MAKE) fuzz FUZZ_SECONDS=20

test-ci: build
	ctest --preset ci -j $(JOBS)

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The corpus grows in $(FUZZ_DIR)/corpus from the seeds in fuzz/corpus; a failing input is
# written to $(FUZZ_DIR)/artifacts/ (run the fuzzer on that file alone to replay it).
fuzz: setup
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/artifacts
	cp fuzz/corpus/* $(FUZZ_DIR)/corpus/
	$(FUZZ_DIR)/call_message_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
		-artifact_prefix=$(FUZZ_DIR)/artifacts/ -print_final_stats=1 $(FUZZ_DIR)/corpus

run: setup $(CERT)
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)
	bash scripts/run-local.sh $(FILE)

bench: setup $(CERT)
	bash scripts/bench.sh

format:
	git ls-files '*.cpp' '*.hpp' '*.h' '*.c' | xargs clang-format -i

check-format: setup
	git ls-files '*.cpp' '*.hpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror

clean:
	rm -rf build
