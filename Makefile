# Front door: `make` builds and stages out/device; `make test` also runs every test.
JOBS ?= $(shell nproc)

.PHONY: all deps build build-asan build-armhf test format format-check clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

build-asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# The unit's 32-bit ARM target, staged into out/build/armhf/device; its tests run under qemu-arm.
build-armhf: deps
	cmake --preset armhf
	cmake --build --preset armhf -j $(JOBS)

test: build build-asan build-armhf
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	ctest --preset armhf -j $(JOBS)

format:
	scripts/format.sh

format-check:
	scripts/format.sh --check

clean:
	rm -rf out
