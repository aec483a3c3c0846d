# Two entry points: `make run` builds and starts tallvik, `make test` builds and runs every test.
# `make fuzz` runs each fuzz harness for FUZZ_SECONDS (sanitizer builds under build/).
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run test build deps clean fuzz

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/tallvik

test: build
	@./scripts/run-tests.sh $(BUILD)

fuzz: deps
	@./tests/fuzz/run.sh --fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
