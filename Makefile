# Vorlo: `make run` starts the program, `make test` runs every test. Both do their own set-up.
# `make build` builds the two programs; test programs and benchmarks are built by `make test` and
# `make bench` only.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup ui configure build run test bench fuzz sanitize clean

all: build

setup:
	@scripts/setup.sh

ui: setup
	@scripts/build-ui.sh

configure: setup
	@scripts/configure.sh $(BUILD)

build: ui configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

test: build
	cmake --build $(BUILD) -j $(JOBS) --target test_programs
	@scripts/test.sh $(BUILD)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target bench_programs
	@scripts/bench.sh $(BUILD)

# The fuzz targets for FUZZ_SECONDS each (default 600), in build-fuzz/.
FUZZ_SECONDS ?= 600
fuzz: setup
	@scripts/fuzz.sh long $(FUZZ_SECONDS)

# The C++ suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/.
sanitize: ui
	@JOBS=$(JOBS) scripts/sanitize.sh build-sanitize

clean:
	rm -rf $(BUILD) build-fuzz build-sanitize ui/out-build ui/node_modules/.vorlo-dashboard-stamp
