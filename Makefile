# Two entry points: `make run` builds and starts tallvik, `make test` builds and runs every test.
# `make fuzz` runs each fuzz harness for FUZZ_SECONDS (sanitizer builds under build/).
# `make bench` builds and runs the benchmarks, against a bare WebKitGTK window where it can.
BUILD ?= build
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

.PHONY: run test bench build configure deps clean fuzz package

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The program alone: a first start does not wait for the test programs.
run: configure
	@./scripts/build.sh $(BUILD) $(JOBS) tallvik
	./$(BUILD)/tallvik

build: configure
	@./scripts/build.sh $(BUILD) $(JOBS)

test: build
	@./scripts/run-tests.sh $(BUILD)

fuzz: deps
	@./tests/fuzz/run.sh --fuzz $(FUZZ_SECONDS)

bench:
	@./scripts/install-deps.sh --bench
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLVIK_BENCH=ON >/dev/null
	@./scripts/build.sh $(BUILD) $(JOBS)
	@./scripts/private-session.sh ./bench/run.sh $(BUILD)

# The Debian and RPM packages and the AppImage, into $(BUILD)/packages.
package: build
	@./scripts/make-packages.sh $(BUILD)

clean:
	rm -rf $(BUILD)
