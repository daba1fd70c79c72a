# Vorlo: `make run` starts the program, `make test` runs every test. Both do their own set-up.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup ui build run test bench fuzz sanitize clean

all: build

setup:
	@scripts/setup.sh

ui: setup
	cd ui && npm run build

build: ui
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run.sh $(BUILD)

test: build
	@scripts/test.sh $(BUILD)

bench: build
	@scripts/bench.sh $(BUILD)

# The fuzz targets for FUZZ_SECONDS each (default 600), in build-fuzz/.
FUZZ_SECONDS ?= 600
fuzz: setup
	@scripts/fuzz.sh long $(FUZZ_SECONDS)

# The C++ suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in build-sanitize/.
sanitize: ui
	@JOBS=$(JOBS) scripts/sanitize.sh build-sanitize

clean:
	rm -rf $(BUILD) build-fuzz build-sanitize ui/out-build
