# Two entry points: `make run` builds and starts tallvik, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps clean package

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/tallvik

test: build
	@./scripts/run-tests.sh $(BUILD)

# The Debian and RPM packages and the AppImage, into $(BUILD)/packages.
package: build
	@./scripts/make-packages.sh $(BUILD)

clean:
	rm -rf $(BUILD)
