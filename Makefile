# Front door: `make` builds and stages out/device; `make test` also runs every test.
JOBS ?= $(shell nproc)

.PHONY: all deps build build-asan test format format-check clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

test: build build-asan
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)

format:
	scripts/format.sh

format-check:
	scripts/format.sh --check

clean:
	rm -rf out
