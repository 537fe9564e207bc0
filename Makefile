# Front door: `make` builds and stages out/device; `make test` also runs every test.
JOBS ?= $(shell nproc)
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60

.PHONY: all deps build build-asan build-armhf build-fuzz test fuzz bench format format-check clean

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

# The libFuzzer targets (clang); out/build/fuzz/fuzz/<target>.
build-fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# The fuzz targets run one at a time, each on one core: over their corpus and for a few
# seconds in `make test`, for FUZZ_SECONDS each in `make fuzz`.
test: build build-asan build-armhf build-fuzz
	ctest --preset default -j $(JOBS)
	ctest --preset asan -j $(JOBS)
	ctest --preset armhf -j $(JOBS)
	ctest --preset fuzz -j 1

fuzz: build-fuzz
	rm -rf out/build/fuzz/fuzz/results
	CV_FUZZ_SECONDS=$(FUZZ_SECONDS) ctest --preset fuzz -j 1; status=$$?; \
	cat out/build/fuzz/fuzz/results/*; exit $$status

# Every benchmark in full, one at a time, then one table of the figures they reported; fails
# when a benchmark failed or a figure was not met, once the whole table is printed.
bench: build
	rm -rf out/build/default/bench/figures
	CV_BENCH_FULL=1 ctest --preset default -L bench -j 1 --output-on-failure; status=$$?; \
	scripts/bench-summary out/build/default/bench/figures || status=1; exit $$status

format:
	scripts/format.sh

format-check:
	scripts/format.sh --check

clean:
	rm -rf out
