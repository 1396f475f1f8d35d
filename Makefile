# The two commands a newcomer needs:
#   make run   builds Kestrune and runs it under Wine with three simulated microphones
#   make test  builds everything and runs every test
# Both builds are made every time: the shipped 32-bit one in $(BUILD)/win32 and
# a 64-bit one in $(BUILD)/win64, for hosts that run no 32-bit code.
# make test ARCH=win32 (or win64) runs one suite only.
BUILD ?= build
ARCH ?=

.PHONY: run test build setup format dist clean bench screenshots

setup:
	tools/setup

build: setup
	tools/build $(BUILD)

# Installs what it needs itself, building while the test packages come.
test:
	BUILD=$(BUILD) tools/run-tests $(ARCH)

run: build
	tools/demo $(BUILD)

# Benchmarks against their floors, printed as a table (not part of make test).
bench: build
	tools/bench $(BUILD)

# The README's pictures in docs/, taken from a virtual display.
screenshots: build
	tools/screenshots $(BUILD)

# The portable zips of both builds and the per-user installer, which carries
# both exes, in $(BUILD)/win32/dist.
dist: build
	cmake --build $(BUILD)/win32 --target dist

# Rewrites every source file in the project's style; configures, builds nothing.
format: setup
	tools/build --configure-only $(BUILD)
	cmake --build $(BUILD)/win64 --target format

clean:
	rm -rf $(BUILD)
