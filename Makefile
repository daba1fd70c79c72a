# Vorlo: `make run` starts the program, `make test` runs every test. Both do their own set-up.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all setup ui build run test bench clean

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

clean:
	rm -rf $(BUILD) ui/out-build
