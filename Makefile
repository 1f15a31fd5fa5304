# Everyday commands. Each one installs what is missing first (scripts/setup.sh).
#   make run [FILE=path]   build, serve the editor page locally over HTTPS, start the notepad
#   make test              every test, then the core again under ASan + UBSan
#   make bench             benchmarks, table in bench/results.md

CERTS := build/certs
CERT := $(CERTS)/localhost-cert.pem
JOBS ?= $(shell nproc)

.PHONY: setup test test-ci test-asan check-format build run bench format clean

setup:
	@bash scripts/setup.sh

$(CERT):
	@bash scripts/make-cert.sh $(CERTS)

build: setup $(CERT)
	cmake --preset ci
	cmake --build --preset ci -j $(JOBS)

test: check-format test-ci test-asan

test-ci: build
	ctest --preset ci -j $(JOBS)

test-asan: setup
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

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
